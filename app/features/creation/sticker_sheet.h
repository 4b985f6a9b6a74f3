#pragma once

#include "features/library/library_sheet.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The editor's GIF and sticker search: a mode (GIFs or stickers) and the last submitted query,
// trending when it is blank. A mode change or a submitted search replaces the list; only the
// latest request is shown.
class StickerSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(korvantis::GiphyFeed* giphy READ giphy WRITE setGiphy NOTIFY giphyChanged)
    Q_PROPERTY(bool stickers READ stickers NOTIFY stickersChanged)
    Q_PROPERTY(QString query READ query NOTIFY itemsChanged)
    // Image URLs of the latest request; empty while it runs and when it found nothing.
    Q_PROPERTY(QStringList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY itemsChanged)

public:
    explicit StickerSheetState(QObject* parent = nullptr);

    GiphyFeed* giphy() const { return m_giphy; }
    void setGiphy(GiphyFeed* giphy);
    bool stickers() const { return m_stickers; }
    const QString& query() const { return m_query; }
    const QStringList& items() const { return m_items; }
    bool loading() const { return m_loading; }

    // An opening: GIFs mode, no query, the trending GIFs.
    Q_INVOKABLE void start();
    // The search field's submission: stores the text as the query and searches.
    Q_INVOKABLE void submit(const QString& text);
    // A tap on a tab: the current mode ignores it.
    Q_INVOKABLE void selectMode(bool stickers);

Q_SIGNALS:
    void giphyChanged();
    void stickersChanged();
    void itemsChanged();

private:
    void refresh();
    QCoro::Task<void> load(quint64 serial, QString query, bool stickers);

    QPointer<GiphyFeed> m_giphy;
    bool m_stickers = false;
    QString m_query;
    QStringList m_items;
    bool m_loading = false;
    quint64 m_serial = 0;
};

} // namespace korvantis
