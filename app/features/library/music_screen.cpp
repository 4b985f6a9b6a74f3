#include "music_screen.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis {

MediaPreviewPlayer::MediaPreviewPlayer() = default;
MediaPreviewPlayer::~MediaPreviewPlayer() = default;

void MediaPreviewPlayer::playFromStart(const QUrl& url, Started started)
{
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
                         [this](QMediaPlayer::PlaybackState state) {
                             if (state == QMediaPlayer::PlayingState)
                                 report(true);
                         });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                         [this] { report(false); });
    }
    m_started = {};
    m_player->stop();
    m_started = std::move(started);
    m_player->setSource(url);
    m_player->play();
}

void MediaPreviewPlayer::pause()
{
    m_started = {};
    if (m_player)
        m_player->pause();
}

void MediaPreviewPlayer::report(bool started)
{
    if (Started pending = std::exchange(m_started, {}))
        pending(started);
}

// ---------------------------------------------------------------------------------------------

MusicScreenState::MusicScreenState(QObject* parent)
    : MusicScreenState(std::make_unique<MediaPreviewPlayer>(), parent)
{
}

namespace {

QList<KeyedRowModel::Field> songFields()
{
    const auto text = [](const char* key) {
        return [key = QString::fromLatin1(key)](const QVariantMap& row) {
            return row.value(key).toString();
        };
    };
    return {{"title", text("title")}, {"artist", text("artist")}, {"cover", text("cover")}};
}

} // namespace

MusicScreenState::MusicScreenState(std::unique_ptr<PreviewPlayer> player, QObject* parent)
    : ServicesUser(parent), m_player(std::move(player)), m_trendingModel(songFields()),
      m_songModel(songFields() << KeyedRowModel::Field{"playing", [this](const QVariantMap& row) {
                                                           return m_playingId &&
                                                                  row.value(u"id"_s).toString() ==
                                                                      *m_playingId;
                                                       }})
{
    connect(this, &MusicScreenState::trendingChanged, this, &MusicScreenState::showTrending);
    connect(this, &MusicScreenState::songsChanged, this, &MusicScreenState::showSongs);
    connect(this, &MusicScreenState::playingIdChanged, &m_songModel, &KeyedRowModel::recompute);
    m_autoSlideTimer.setInterval(AutoSlideIntervalMs);
    connect(&m_autoSlideTimer, &QTimer::timeout, this, &MusicScreenState::advance);
}

MusicScreenState::~MusicScreenState() = default;

QVariantMap MusicScreenState::entryOf(const ItunesService::Song& song)
{
    return {
        {u"id"_s, song.value(u"id"_s)},
        {u"title"_s, song.value(u"name"_s)},
        {u"artist"_s, song.value(u"artist"_s)},
        {u"cover"_s, song.value(u"cover_url"_s)},
        {u"preview_url"_s, song.value(u"preview_url"_s)},
    };
}

QVariantList MusicScreenState::toVariantList(const QList<Entry>& entries)
{
    QVariantList list;
    list.reserve(entries.size());
    for (const Entry& entry : entries)
        list.append(*entry);
    return list;
}

QVariantList MusicScreenState::trending() const
{
    return toVariantList(m_trending);
}

const QList<MusicScreenState::Entry>& MusicScreenState::shownEntries() const
{
    return m_query.trimmed().isEmpty() ? m_trending : m_searchResults;
}

QVariantList MusicScreenState::songs() const
{
    return toVariantList(shownEntries());
}

void MusicScreenState::showTrending()
{
    m_trendingModel.setRows(toVariantList(m_trending));
}

void MusicScreenState::showSongs()
{
    m_songModel.setRows(songs());
}

void MusicScreenState::setCurrentPage(int page)
{
    if (page == m_currentPage || page < 0 || page >= m_trending.size())
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged();
}

QVariant MusicScreenState::playingId() const
{
    return m_playingId ? QVariant(*m_playingId) : QVariant();
}

void MusicScreenState::setSelectedGenre(const QString& genre)
{
    if (genre == m_selectedGenre)
        return;
    m_selectedGenre = genre;
    Q_EMIT selectedGenreChanged();
}

QStringList MusicScreenState::genres()
{
    return {u"All"_s,     u"Pop"_s,       u"Hip-Hop"_s,  u"Rock"_s,        u"Indie"_s, u"EDM"_s,
            u"Jazz"_s,    u"Classical"_s, u"Trending"_s, u"Chill"_s,       u"Party"_s, u"Workout"_s,
            u"Romance"_s, u"Retro"_s,     u"Folk"_s,     u"Instrumental"_s};
}

void MusicScreenState::start()
{
    _loadTrending();
}

QCoro::Task<void> MusicScreenState::_loadTrending()
{
    QPointer<MusicScreenState> self(this);
    const QList<ItunesService::Song> songs =
        co_await ItunesService::fetchTrendingSongs(m_itunesHost);
    if (!self)
        co_return;
    m_trending.clear();
    for (const ItunesService::Song& song : songs)
        m_trending.append(std::make_shared<QVariantMap>(entryOf(song)));
    m_currentPage = 0;
    Q_EMIT trendingChanged();
    Q_EMIT currentPageChanged();
    if (m_query.trimmed().isEmpty())
        Q_EMIT songsChanged();
    m_autoSlideTimer.start();
}

void MusicScreenState::advance()
{
    if (m_trending.isEmpty())
        return;
    m_currentPage = static_cast<int>((m_currentPage + 1) % m_trending.size());
    Q_EMIT currentPageChanged();
}

void MusicScreenState::setQuery(const QString& text)
{
    if (text != m_query) {
        const bool wasBlank = m_query.trimmed().isEmpty();
        m_query = text;
        Q_EMIT queryChanged();
        if (wasBlank != m_query.trimmed().isEmpty())
            Q_EMIT songsChanged();
    }
    _onSearchChanged(text);
}

QCoro::Task<void> MusicScreenState::_onSearchChanged(QString text)
{
    const quint64 serial = ++m_searchSerial;
    const QString term = text.trimmed();
    if (term.isEmpty()) {
        m_searchResults.clear();
        Q_EMIT songsChanged();
        co_return;
    }
    QPointer<MusicScreenState> self(this);
    const QList<ItunesService::Song> songs =
        co_await ItunesService::searchSongs(m_itunesHost, term, SearchLimit);
    // A search overtaken by a newer one keeps its answer to itself.
    if (!self || serial != m_searchSerial)
        co_return;
    m_searchResults.clear();
    for (const ItunesService::Song& song : songs)
        m_searchResults.append(std::make_shared<QVariantMap>(entryOf(song)));
    Q_EMIT songsChanged();
}

void MusicScreenState::play(int row)
{
    _play(row);
}

QCoro::Task<void> MusicScreenState::_play(int row)
{
    const QList<Entry>& shown = shownEntries();
    if (row < 0 || row >= shown.size())
        co_return;
    // The entry itself: a preview found below is written into it even if the list moves on.
    const Entry entry = shown.at(row);
    QString url = entry->value(u"preview_url"_s).toString();
    if (url.isEmpty()) {
        QPointer<MusicScreenState> self(this);
        const std::optional<QString> found =
            co_await ItunesService::getPreviewUrl(m_itunesHost, entry->value(u"title"_s).toString(),
                                                  entry->value(u"artist"_s).toString());
        if (!self)
            co_return;
        if (!found || found->isEmpty()) {
            Q_EMIT snackBarRequested(u"No preview available"_s, 900);
            co_return;
        }
        url = *found;
        entry->insert(u"preview_url"_s, url);
        showTrending();
        showSongs();
    }
    const QString id = entry->value(u"id"_s).toString();
    if (m_playingId == id) {
        m_player->pause();
        m_playingId.reset();
    } else {
        m_player->playFromStart(QUrl(url));
        m_playingId = id;
    }
    Q_EMIT playingIdChanged();
}

QVariantMap MusicScreenState::select(int row) const
{
    const QList<Entry>& shown = shownEntries();
    if (row < 0 || row >= shown.size())
        return {};
    QVariantMap result;
    for (const QString& key : {u"id"_s, u"title"_s, u"artist"_s, u"cover"_s, u"preview_url"_s})
        result.insert(key, shown.at(row)->value(key).toString());
    return result;
}

void MusicScreenState::setServices(ServicesContext services)
{
    m_itunesHost = ItunesService::hostOf(services);
}

} // namespace korvantis
