#include "sticker_sheet.h"

using namespace Qt::StringLiterals;

namespace korvantis {

StickerSheetState::StickerSheetState(QObject* parent) : QObject(parent) {}

void StickerSheetState::setGiphy(GiphyFeed* giphy)
{
    if (giphy == m_giphy)
        return;
    m_giphy = giphy;
    Q_EMIT giphyChanged();
}

void StickerSheetState::start()
{
    if (!m_query.isEmpty()) {
        m_query.clear();
        Q_EMIT queryChanged();
    }
    if (m_stickers) {
        m_stickers = false;
        Q_EMIT stickersChanged();
    }
    refresh();
}

void StickerSheetState::submit(const QString& text)
{
    if (text != m_query) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    refresh();
}

void StickerSheetState::selectMode(bool stickers)
{
    if (stickers == m_stickers)
        return;
    m_stickers = stickers;
    Q_EMIT stickersChanged();
    refresh();
}

void StickerSheetState::refresh()
{
    // Without a GIPHY source the list is empty, as after a failed search.
    m_gifs.search(m_giphy ? m_giphy->service() : GiphyService(QString()), m_query.trimmed(),
                  m_stickers);
}

} // namespace korvantis
