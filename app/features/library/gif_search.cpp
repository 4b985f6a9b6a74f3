#include "features/library/gif_search.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

GifSearch::GifSearch(QObject* parent)
    : PickerSearch({itemText("url", u"url"_s), itemText("previewUrl", u"preview_url"_s),
                    itemText("stillUrl", u"still_url"_s),
                    itemText("fixedWidthUrl", u"fixed_width_url"_s), itemText("type", u"type"_s)},
                   parent)
{
}

void GifSearch::search(const GiphyService& giphy, const QString& query, bool stickers)
{
    _search(giphy, query, stickers);
}

QCoro::Task<void> GifSearch::_search(GiphyService giphy, QString query, bool stickers)
{
    const quint64 serial = begin();
    QPointer<GifSearch> self(this);
    const QVariantList items = co_await giphy.fetchItems(query, stickers);
    if (self && isLatest(serial))
        setItems(items);
}

} // namespace korvantis
