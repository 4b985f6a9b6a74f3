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

QCoro::Task<void> SongSearch::show(QCoro::Task<QList<ItunesService::Song>> request)
{
    const quint64 serial = ++m_serial;
    m_results.setRows({});
    setLoading(true);
    QPointer<SongSearch> self(this);
    const QList<ItunesService::Song> songs = co_await std::move(request);
    if (!self || serial != m_serial)
        co_return;
    QVariantList rows;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        QVariantMap song;
        for (auto it = songs.at(i).cbegin(); it != songs.at(i).cend(); ++it)
            song.insert(it.key(), it.value());
        rows.append(QVariantMap{{u"id"_s, QString::number(i)}, {u"song"_s, song}});
    }
    m_results.setRows(rows);
    setLoading(false);
}

void SongSearch::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace korvantis
