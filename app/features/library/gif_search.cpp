#include "features/library/gif_search.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QList<KeyedRowModel::Field> itemFields()
{
    QList<KeyedRowModel::Field> fields;
    const QList<QPair<QByteArray, QString>> keys{{"url", u"url"_s},
                                                 {"previewUrl", u"preview_url"_s},
                                                 {"stillUrl", u"still_url"_s},
                                                 {"fixedWidthUrl", u"fixed_width_url"_s},
                                                 {"type", u"type"_s}};
    for (const auto& [role, key] : keys) {
        fields.append({role, [key](const QVariantMap& row) {
                           return row.value(u"item"_s).toMap().value(key);
                       }});
    }
    return fields;
}

} // namespace

GifSearch::GifSearch(QObject* parent) : QObject(parent), m_results(itemFields()) {}

QVariantMap GifSearch::item(int row) const
{
    return m_results.get(row).value(u"item"_s).toMap();
}

void GifSearch::search(const GiphyService& giphy, const QString& query, bool stickers)
{
    _search(giphy, query, stickers);
}

void GifSearch::clear()
{
    ++m_serial;
    m_results.setRows({});
    setLoading(false);
}

QCoro::Task<void> GifSearch::_search(GiphyService giphy, QString query, bool stickers)
{
    const quint64 serial = ++m_serial;
    m_results.setRows({});
    setLoading(true);
    QPointer<GifSearch> self(this);
    const QVariantList items = co_await giphy.fetchItems(query, stickers);
    if (!self || serial != m_serial)
        co_return;
    QVariantList rows;
    for (qsizetype i = 0; i < items.size(); ++i)
        rows.append(QVariantMap{{u"id"_s, QString::number(i)}, {u"item"_s, items.at(i)}});
    m_results.setRows(rows);
    setLoading(false);
}

void GifSearch::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace korvantis
