#include "features/library/song_search.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QList<KeyedRowModel::Field> songFields(QList<KeyedRowModel::Field> extra)
{
    QList<KeyedRowModel::Field> fields{PickerSearch::itemText("name", u"name"_s),
                                       PickerSearch::itemText("artist", u"artist"_s),
                                       PickerSearch::itemText("cover", u"cover_url"_s),
                                       PickerSearch::itemText("previewUrl", u"preview_url"_s)};
    fields.append({"hasPreview", [](const QVariantMap& row) {
                       return !PickerSearch::itemText(row, u"preview_url"_s).isEmpty();
                   }});
    return fields + extra;
}

} // namespace

SongSearch::SongSearch(QList<KeyedRowModel::Field> extraFields, QObject* parent)
    : PickerSearch(songFields(std::move(extraFields)), parent)
{
}

QVariantMap SongSearch::mapOf(const ItunesService::Song& song)
{
    QVariantMap map;
    for (auto it = song.cbegin(); it != song.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QCoro::Task<void> SongSearch::show(QCoro::Task<QList<ItunesService::Song>> request,
                                   WhileLoading whileLoading)
{
    const quint64 serial = begin(whileLoading == WhileLoading::LastAnswer);
    QPointer<SongSearch> self(this);
    const QList<ItunesService::Song> songs = co_await std::move(request);
    if (!self || !isLatest(serial))
        co_return;
    QVariantList items;
    for (const ItunesService::Song& song : songs)
        items.append(mapOf(song));
    setItems(items);
}

} // namespace korvantis
