#include "music_screen.h"

#include "platform/media_player_retirement.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis {

MediaPreviewPlayer::MediaPreviewPlayer() = default;
MediaPreviewPlayer::~MediaPreviewPlayer()
{
    retireMediaPlayer(std::move(m_player));
}

void MediaPreviewPlayer::playFromStart(const QUrl& url, Started started)
{
    if (!m_player) {
        m_player = std::make_unique<QMediaPlayer>();
        // The player's own output, so that retiring it takes nothing off.
        m_player->setAudioOutput(new QAudioOutput(m_player.get()));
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

QString textOf(const QVariantMap& song, const QString& key)
{
    return song.value(key).toString();
}

QString songId(const QVariantMap& row)
{
    return textOf(row.value(u"item"_s).toMap(), u"id"_s);
}

// The carousel's rows are songs themselves.
QList<KeyedRowModel::Field> carouselFields()
{
    const auto text = [](const QString& key) {
        return [key](const QVariantMap& row) { return textOf(row, key); };
    };
    return {
        {"title", text(u"name"_s)}, {"artist", text(u"artist"_s)}, {"cover", text(u"cover_url"_s)}};
}

} // namespace

MusicScreenState::MusicScreenState(std::unique_ptr<PreviewPlayer> player, QObject* parent)
    : ServicesUser(parent), m_player(std::move(player)), m_trendingModel(carouselFields()),
      m_songs(
          {{"title",
            [](const QVariantMap& row) { return textOf(row.value(u"item"_s).toMap(), u"name"_s); }},
           {"playing",
            [this](const QVariantMap& row) { return m_playingId && songId(row) == *m_playingId; }}})
{
    connect(this, &MusicScreenState::trendingChanged, this,
            [this] { m_trendingModel.setRows(m_trending); });
    connect(this, &MusicScreenState::playingIdChanged, m_songs.results(),
            &KeyedRowModel::recompute);
    m_autoSlideTimer.setInterval(AutoSlideIntervalMs);
    connect(&m_autoSlideTimer, &QTimer::timeout, this, &MusicScreenState::advance);
}

MusicScreenState::~MusicScreenState() = default;

QVariantMap MusicScreenState::entryOf(const ItunesService::Song& song)
{
    return entryOf(SongSearch::mapOf(song));
}

QVariantMap MusicScreenState::entryOf(const QVariantMap& song)
{
    return {
        {u"id"_s, textOf(song, u"id"_s)},
        {u"title"_s, textOf(song, u"name"_s)},
        {u"artist"_s, textOf(song, u"artist"_s)},
        {u"cover"_s, textOf(song, u"cover_url"_s)},
        {u"preview_url"_s, textOf(song, u"preview_url"_s)},
    };
}

QVariantList MusicScreenState::trending() const
{
    QVariantList list;
    for (const QVariant& song : m_trending)
        list.append(entryOf(song.toMap()));
    return list;
}

QVariantList MusicScreenState::songs() const
{
    QVariantList list;
    for (const QVariant& song : m_songs.items())
        list.append(entryOf(song.toMap()));
    return list;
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
        m_trending.append(SongSearch::mapOf(song));
    m_currentPage = 0;
    Q_EMIT trendingChanged();
    Q_EMIT currentPageChanged();
    if (m_query.trimmed().isEmpty())
        m_songs.setItems(m_trending);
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
    const bool wasBlank = m_query.trimmed().isEmpty();
    if (text != m_query) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    const QString term = text.trimmed();
    // A blank field shows trending and drops every answer still on its way.
    if (term.isEmpty()) {
        m_songs.setItems(m_trending);
        return;
    }
    // Trending rows give way at once; earlier results stay until the new ones arrive.
    m_songs.show(ItunesService::searchSongs(m_itunesHost, term, SearchLimit),
                 wasBlank ? SongSearch::WhileLoading::Nothing
                          : SongSearch::WhileLoading::LastAnswer);
}

void MusicScreenState::play(int row)
{
    _play(row);
}

QCoro::Task<void> MusicScreenState::_play(int row)
{
    const QVariantMap song = m_songs.item(row);
    if (song.isEmpty())
        co_return;
    const QString id = textOf(song, u"id"_s);
    QString url = textOf(song, u"preview_url"_s);
    if (url.isEmpty()) {
        QPointer<MusicScreenState> self(this);
        const std::optional<QString> found = co_await ItunesService::getPreviewUrl(
            m_itunesHost, textOf(song, u"name"_s), textOf(song, u"artist"_s));
        if (!self)
            co_return;
        if (!found || found->isEmpty()) {
            Q_EMIT snackBarRequested(u"No preview available"_s, 900);
            co_return;
        }
        url = *found;
        keepPreview(id, url);
    }
    if (m_playingId == id) {
        m_player->pause();
        m_playingId.reset();
    } else {
        m_player->playFromStart(QUrl(url));
        m_playingId = id;
    }
    Q_EMIT playingIdChanged();
}

void MusicScreenState::keepPreview(const QString& id, const QString& url)
{
    for (QVariant& entry : m_trending) {
        QVariantMap song = entry.toMap();
        if (textOf(song, u"id"_s) == id) {
            song.insert(u"preview_url"_s, url);
            entry = song;
        }
    }
    for (int row = 0; row < m_songs.results()->count(); ++row) {
        QVariantMap song = m_songs.item(row);
        if (textOf(song, u"id"_s) == id) {
            song.insert(u"preview_url"_s, url);
            m_songs.setItem(row, song);
        }
    }
}

QVariantMap MusicScreenState::select(int row) const
{
    const QVariantMap song = m_songs.item(row);
    return song.isEmpty() ? QVariantMap() : entryOf(song);
}

void MusicScreenState::setServices(ServicesContext services)
{
    m_itunesHost = ItunesService::hostOf(services);
}

} // namespace korvantis
