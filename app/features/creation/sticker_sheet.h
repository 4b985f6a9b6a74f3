#pragma once

#include "features/library/library_sheet.h"

#include <QObject>
#include <QPointer>
#include <QString>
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
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // The latest request's answer; empty while it runs and when it found nothing.
    Q_PROPERTY(korvantis::GifSearch* gifs READ gifs CONSTANT)

public:
    explicit StickerSheetState(QObject* parent = nullptr);

    GiphyFeed* giphy() const { return m_giphy; }
    void setGiphy(GiphyFeed* giphy);
    bool stickers() const { return m_stickers; }
    const QString& query() const { return m_query; }
    GifSearch* gifs() { return &m_gifs; }

    // An opening: GIFs mode, no query, the trending GIFs.
    Q_INVOKABLE void start();
    // The search field's submission: stores the text as the query and searches.
    Q_INVOKABLE void submit(const QString& text);
    // A tap on a tab: the current mode ignores it.
    Q_INVOKABLE void selectMode(bool stickers);

Q_SIGNALS:
    void giphyChanged();
    void stickersChanged();
    void queryChanged();

private:
    void refresh();

    QPointer<GiphyFeed> m_giphy;
    bool m_stickers = false;
    QString m_query;
    GifSearch m_gifs;
};

} // namespace korvantis
