#pragma once

#include "features/creation/link_metadata_fetcher.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The link detection of the add-text sheet: a text left unchanged for 500 ms is searched for a
// link, whose page is fetched for the preview card. A preview already shown for the same link
// is kept; an answer is applied only while the sheet is open and only for the latest link.
class AddTextSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool detectLinks READ detectLinks WRITE setDetectLinks NOTIFY detectLinksChanged)
    // The preview card's link metadata map; null when none.
    Q_PROPERTY(QVariant linkPreview READ linkPreview NOTIFY linkChanged)
    Q_PROPERTY(bool fetching READ fetching NOTIFY linkChanged)

public:
    static constexpr int LinkCheckDelayMs = 500;

    explicit AddTextSheetState(QObject* parent = nullptr);

    bool detectLinks() const { return m_detectLinks; }
    // Switching on checks the current text at once; switching off drops the preview.
    void setDetectLinks(bool on);
    QVariant linkPreview() const { return m_linkPreview ? QVariant(*m_linkPreview) : QVariant(); }
    bool fetching() const { return m_fetching; }

    // Every change of the main text: the link check runs 500 ms after the last one.
    Q_INVOKABLE void textEdited(const QString& text);
    // The sheet has closed: pending checks and running fetches change nothing from now on.
    Q_INVOKABLE void close();
    // A new opening: no text, no preview, link detection on.
    Q_INVOKABLE void reset();

    // The link check of a text, at once.
    void checkUrl(const QString& value);
    // Tests reach a fixture server and shorten the wait.
    void setFetchLimits(LinkFetchLimits limits) { m_fetcher = LinkMetadataFetcher(limits); }

Q_SIGNALS:
    void detectLinksChanged();
    void linkChanged();

private:
    QCoro::Task<void> fetchPreview(QString link);
    void clearLink();

    LinkMetadataFetcher m_fetcher;
    QTimer m_linkTimer;
    QString m_pendingText;
    bool m_detectLinks = true;
    bool m_open = true;
    bool m_fetching = false;
    std::optional<QVariantMap> m_linkPreview;
    // The link of the latest fetch started; an answer for another one is dropped.
    QString m_fetchingLink;
};

// Turns the add-text sheet's answer into the plain map of a new text layer. A link is fetched
// afresh (linkFetchStarted() first, for the snack bar); made() follows once the layer is ready.
// The maker belongs to the editor: once it is gone, a late answer adds nothing.
class TextLayerMaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TextLayerMaker(QObject* parent = nullptr);

    // answer: text, detectLinks, font, color, bold, showLinkBg, customLinkName, storyMode,
    // storyTitle. A blank text makes nothing. fallbackFont and fallbackColor stand in for a
    // missing font or colour (the editor's current choice).
    Q_INVOKABLE void make(const QVariantMap& answer, const QString& fallbackFont,
                          const QVariant& fallbackColor);
    QCoro::Task<void> _make(QVariantMap answer, QString fallbackFont, QVariant fallbackColor);

    void setFetchLimits(LinkFetchLimits limits) { m_fetcher = LinkMetadataFetcher(limits); }

Q_SIGNALS:
    void linkFetchStarted();
    // layer: text, fontFamily, color, fontSize, x, y, scale, rotation, isLink, linkMetadata,
    // isBold, showLinkBg, customLinkName, storyMode, storyBody, storyTitle.
    void made(const QVariantMap& layer);

private:
    LinkMetadataFetcher m_fetcher;
};

} // namespace korvantis
