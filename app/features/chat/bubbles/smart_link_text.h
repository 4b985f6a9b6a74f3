#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis {

// One run of a message text: plain, a web link or an @mention.
struct TextSpan
{
    enum class Kind { Plain, Link, Mention };
    Kind kind = Kind::Plain;
    QString text;
    // The address a link opens, or the username (without "@") a mention names.
    QString target;

    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// The link and mention rules of message texts, on plain values.
namespace smartlink {

// The text cut into plain, link and mention spans, in order. Trailing punctuation
// (. , ) ! ? : ;) is left out of a link or mention; a closing parenthesis stays when the link
// opened one. A match starting inside an earlier one is not a span of its own.
QList<TextSpan> split(const QString& text);
// The address a matched link opens: "https://" in front unless it starts with "http".
QString linkTarget(const QString& matched);
// The address of the first link in the text, for the chip.
std::optional<QString> firstLink(const QString& text);
// The chip's site label: the host in upper case without a leading "www."; "LINK" when the
// address has no host.
QString siteLabel(const QString& url);

} // namespace smartlink

// The state behind SmartLinkText.qml: the text as rich text with numbered anchors, the chip's
// address and label, and the taps. Links open through the URL opener; mentions come back as
// mentionTapped.
class SmartLinkTextState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor mentionColor READ mentionColor WRITE setMentionColor NOTIFY styleChanged)
    Q_PROPERTY(int mentionWeight READ mentionWeight WRITE setMentionWeight NOTIFY styleChanged)
    // The text for a Text item in rich-text format; anchors are "span:<index>".
    Q_PROPERTY(QString richText READ richText NOTIFY richTextChanged)
    // The first link's address, "" without a link (no chip).
    Q_PROPERTY(QString chipUrl READ chipUrl NOTIFY textChanged)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY textChanged)

public:
    // Link spans, the chip's label and icons.
    static constexpr QRgb LinkColor = 0xFF2979FF;

    explicit SmartLinkTextState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor mentionColor() const { return m_mentionColor; }
    void setMentionColor(const QColor& color);
    int mentionWeight() const { return m_mentionWeight; }
    void setMentionWeight(int weight);
    QString richText() const { return m_richText; }
    QString chipUrl() const { return m_chipUrl; }
    QString chipLabel() const { return m_chipLabel; }
    const QList<TextSpan>& spans() const { return m_spans; }

    // A tapped anchor of richText: opens the link, or emits mentionTapped for a mention.
    Q_INVOKABLE void activate(const QString& anchor);
    // Opens the address in the desktop's program for it; nothing visible when it cannot.
    Q_INVOKABLE void openUrl(const QString& url) const;

Q_SIGNALS:
    void textChanged();
    void styleChanged();
    void richTextChanged();
    void mentionTapped(const QString& username);

private:
    void rebuild();

    ServicesContext m_services;
    QString m_text;
    QColor m_mentionColor{LinkColor};
    int m_mentionWeight = 600;
    QList<TextSpan> m_spans;
    QString m_richText;
    QString m_chipUrl;
    QString m_chipLabel;
};

} // namespace korvantis
