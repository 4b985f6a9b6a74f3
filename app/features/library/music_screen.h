#pragma once

#include "features/library/song_search.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/itunes_service.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

Q_MOC_INCLUDE(<QMediaPlayer>)

class QMediaPlayer;

namespace korvantis {

// Plays one song preview at a time. Failures are silent.
class PreviewPlayer
{
public:
    // Told true once the preview plays, or false when it cannot be played.
    using Started = std::function<void(bool)>;

    virtual ~PreviewPlayer() = default;
    // Stops whatever plays and plays url from its start; `started` hears how that went, unless
    // another play or a pause comes first.
    virtual void playFromStart(const QUrl& url, Started started = {}) = 0;
    virtual void pause() = 0;
};

// The preview player over Qt Multimedia; the media player is made on the first play.
class MediaPreviewPlayer final : public PreviewPlayer
{
public:
    MediaPreviewPlayer();
    ~MediaPreviewPlayer() override;

    void playFromStart(const QUrl& url, Started started = {}) override;
    void pause() override;

private:
    // Hands the pending `started` its answer, once.
    void report(bool started);

    std::unique_ptr<QMediaPlayer> m_player;
    Started m_started;
};

// The state of MusicScreen, the song picker: trending carousel, search and previews. The
// chosen song leaves as a map of five texts: id, title, artist, cover, preview_url.
class MusicScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // Roles: row, key, title, artist, cover.
    Q_PROPERTY(korvantis::KeyedRowModel* trending READ trendingModel CONSTANT)
    // The list: the last search while the query is not blank, else trending. Besides a song
    // search's roles: title and playing.
    Q_PROPERTY(korvantis::SongSearch* songs READ songSearch CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QVariant playingId READ playingId NOTIFY playingIdChanged)
    Q_PROPERTY(
        QString selectedGenre READ selectedGenre WRITE setSelectedGenre NOTIFY selectedGenreChanged)
    Q_PROPERTY(QStringList genres READ genres CONSTANT)

public:
    static constexpr int AutoSlideIntervalMs = 3000;
    static constexpr int SearchLimit = 25;

    explicit MusicScreenState(QObject* parent = nullptr);
    MusicScreenState(std::unique_ptr<PreviewPlayer> player, QObject* parent = nullptr);
    ~MusicScreenState() override;

    // The song entry of an iTunes item.
    static QVariantMap entryOf(const ItunesService::Song& song);

    QVariantList trending() const;
    // The entries of the list shown.
    QVariantList songs() const;
    KeyedRowModel* trendingModel() { return &m_trendingModel; }
    SongSearch* songSearch() { return &m_songs; }
    KeyedRowModel* songModel() { return m_songs.results(); }
    const QString& query() const { return m_query; }
    int currentPage() const { return m_currentPage; }
    // A swipe of the carousel.
    void setCurrentPage(int page);
    // The id of the row whose preview was started last; null when none.
    QVariant playingId() const;
    const QString& selectedGenre() const { return m_selectedGenre; }
    void setSelectedGenre(const QString& genre);
    static QStringList genres();

    // The view calls it once it is shown: loads trending, then auto-advances.
    Q_INVOKABLE void start();
    // Every change of the search field's text.
    Q_INVOKABLE void setQuery(const QString& text);
    // The play button of a row of songs().
    Q_INVOKABLE void play(int row);
    // The Select button of a row of songs(): the result map for the opener.
    Q_INVOKABLE QVariantMap select(int row) const;

    // Coroutine forms, awaited by tests.
    QCoro::Task<void> _loadTrending();
    QCoro::Task<void> _play(int row);

Q_SIGNALS:
    void trendingChanged();
    void queryChanged();
    void currentPageChanged();
    void playingIdChanged();
    void selectedGenreChanged();
    void snackBarRequested(const QString& message, int durationMs);

private:
    static QVariantMap entryOf(const QVariantMap& song);
    void advance();
    // The preview found for the song with this id stays with it, in both lists.
    void keepPreview(const QString& id, const QString& url);

    std::unique_ptr<PreviewPlayer> m_player;
    // Songs as a song search gives them.
    QVariantList m_trending;
    QString m_query;
    int m_currentPage = 0;
    std::optional<QString> m_playingId;
    QString m_selectedGenre = QStringLiteral("All");
    QTimer m_autoSlideTimer;
    KeyedRowModel m_trendingModel;
    SongSearch m_songs;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;

private:
    QString m_itunesHost = ItunesService::hostOf(ServicesContext());
};

} // namespace korvantis
