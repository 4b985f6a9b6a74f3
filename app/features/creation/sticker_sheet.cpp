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
    m_query.clear();
    if (m_stickers) {
        m_stickers = false;
        Q_EMIT stickersChanged();
    }
    refresh();
}

void StickerSheetState::submit(const QString& text)
{
    m_query = text;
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
    const QString trimmed = m_query.trimmed();
    m_items.clear();
    m_loading = true;
    Q_EMIT itemsChanged();
    load(++m_serial, trimmed.isEmpty() ? u"trending"_s : trimmed, m_stickers);
}

QCoro::Task<void> StickerSheetState::load(quint64 serial, QString query, bool stickers)
{
    // Without a GIPHY source the list is empty, as after a failed search.
    const GiphyService giphy = m_giphy ? m_giphy->service() : GiphyService(QString());
    QPointer<StickerSheetState> self(this);
    const QStringList urls = co_await giphy.fetch(query, stickers);
    if (!self || serial != m_serial)
        co_return;
    m_items = urls;
    m_loading = false;
    Q_EMIT itemsChanged();
}

} // namespace korvantis
