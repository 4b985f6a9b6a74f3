#include "features/library/song_search.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString songText(const QVariantMap& row, const QString& key)
{
    return row.value(u"song"_s).toMap().value(key).toString();
}

QList<KeyedRowModel::Field> songFields(QList<KeyedRowModel::Field> extra)
{
    QList<KeyedRowModel::Field> fields;
    const QList<QPair<QByteArray, QString>> keys{{"name", u"name"_s},
                                                 {"artist", u"artist"_s},
                                                 {"cover", u"cover_url"_s},
                                                 {"previewUrl", u"preview_url"_s}};
    for (const auto& [role, key] : keys) {
        fields.append({role, [key](const QVariantMap& row) { return songText(row, key); }});
    }
    fields.append({"hasPreview", [](const QVariantMap& row) {
                       return !songText(row, u"preview_url"_s).isEmpty();
                   }});
    return fields + extra;
}

} // namespace

SongSearch::SongSearch(QList<KeyedRowModel::Field> extraFields, QObject* parent)
    : QObject(parent), m_results(songFields(std::move(extraFields)))
{
}

QVariantMap SongSearch::song(int row) const
{
    return m_results.get(row).value(u"song"_s).toMap();
}

QVariantList SongSearch::songs() const
{
    QVariantList songs;
    for (int row = 0; row < m_results.count(); ++row)
        songs.append(song(row));
    return songs;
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
    const quint64 serial = ++m_serial;
    if (whileLoading == WhileLoading::Nothing)
        m_results.setRows({});
    setLoading(true);
    QPointer<SongSearch> self(this);
    const QList<ItunesService::Song> songs = co_await std::move(request);
    if (!self || serial != m_serial)
        co_return;
    QVariantList maps;
    for (const ItunesService::Song& song : songs)
        maps.append(mapOf(song));
    setSongs(maps);
}

void SongSearch::setSongs(const QVariantList& songs)
{
    ++m_serial;
    QVariantList rows;
    for (qsizetype i = 0; i < songs.size(); ++i)
        rows.append(QVariantMap{{u"id"_s, QString::number(i)}, {u"song"_s, songs.at(i)}});
    m_results.setRows(rows);
    setLoading(false);
}

void SongSearch::setSong(int row, const QVariantMap& song)
{
    if (row >= 0 && row < m_results.count())
        m_results.updateKeyedRow(QString::number(row),
                                 {{u"id"_s, QString::number(row)}, {u"song"_s, song}});
}

void SongSearch::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace korvantis
