/*
 * Runs one audio card: it resolves an address from the card's inputs, plays it and saves it to
 * disk. togglePlay creates a player on the first tap, either straight from the address or, for Ogg
 * files, after playFromCopy has fetched a local copy. The player's signals feed the position,
 * duration and the playing and loading flags, which the getters turn into values for display.
 * Failures of loading and fetching meet in playbackFailed, which drops the player so that the next
 * tap starts afresh. The cards share one table of copies in use, which keeps pruning away from
 * files still being played.
 */
#include "audio_message.h"

#include "features/chat/bubbles/attachment_fields.h"
#include "features/files/attachment_opener.h"
#include "platform/media_player_retirement.h"
#include "utils/row_values.h"

#include <QAudioOutput>
#include <QHash>
#include <QMediaPlayer>
#include <QPointer>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The row's media_duration in whole seconds; 0 when absent or not a number.
qint64 rowDurationSeconds(const QVariantMap& row)
{
    const QVariant value = row.value(u"media_duration"_s);
    if (isMissing(value) || value.typeId() == QMetaType::QString ||
        value.typeId() == QMetaType::Bool)
        return 0;
    return qint64(value.toDouble());
}

// The Ogg copies cards play from right now, with how many cards play each.
QHash<QString, int>& copiesInUse()
{
    // One table for the whole process, without a lock, so the cards have to use it from the same
    // thread.
    static QHash<QString, int> paths;
    return paths;
}

QString copiesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/voice_notes"_s;
}

} // namespace

AudioMessageState::AudioMessageState(QObject* parent) : ServicesUser(parent) {}

AudioMessageState::~AudioMessageState()
{
    // Stops playback; the player's notifications end with it.
    retireMediaPlayer(std::move(m_player));
    // Gives back this card's count; otherwise the path would stay in the table and later prunes
    // would keep sparing the file.
    useCopy({});
}

void AudioMessageState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void AudioMessageState::setDownloads(AttachmentDownloads downloads)
{
    m_downloads = std::move(downloads);
}

void AudioMessageState::setMessage(const QVariantMap& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT inputsChanged();
    // The row may carry media_duration, so the total time and the position clamped to it can
    // change along with the inputs.
    Q_EMIT timesChanged();
}

void AudioMessageState::setIsMine(const QVariant& isMine)
{
    if (m_isMine == isMine)
        return;
    m_isMine = isMine;
    Q_EMIT inputsChanged();
}

void AudioMessageState::setMessageText(const QString& text)
{
    if (m_messageText == text)
        return;
    m_messageText = text;
    Q_EMIT inputsChanged();
}

void AudioMessageState::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT inputsChanged();
}

void AudioMessageState::setAudioUrl(const QString& url)
{
    if (m_audioUrl == url)
        return;
    m_audioUrl = url;
    Q_EMIT inputsChanged();
}

bool AudioMessageState::mine() const
{
    return attachment::ownership(m_isMine, m_message);
}

QString AudioMessageState::playUrl() const
{
    if (!m_audioUrl.isEmpty())
        return m_audioUrl;
    // A present but empty media_url ends the row's search, so file_url is not tried and the
    // message text comes next.
    const QString fromRow =
        attachment::firstPresentText(m_message, {u"media_url"_s, u"file_url"_s, u"url"_s});
    if (!fromRow.isEmpty())
        return fromRow;
    // The message text serves as an address only when it starts with a web scheme in lower case;
    // other text gives "".
    const QString text = m_messageText.trimmed();
    if (text.startsWith(u"http://"_s) || text.startsWith(u"https://"_s))
        return text;
    return {};
}

QString AudioMessageState::fileName() const
{
    if (!m_title.isEmpty())
        return m_title;
    if (const QString name = attachment::metadataName(m_message); !name.isEmpty())
        return name;
    return u"Voice Drop"_s;
}

QString AudioMessageState::downloadName() const
{
    const QString name = fileName();
    // A "." anywhere counts as an extension: "note.v2" stays as it is, while "Voice Drop" becomes
    // "Voice Drop.mp3".
    return name.contains(u'.') ? name : name + u".mp3"_s;
}

int AudioMessageState::totalSeconds() const
{
    // The player's length wins once it reaches a full second; until then the row's value stands
    // in. The result is at least 1, so the seek range is not empty and the clamp in
    // positionSeconds has valid bounds.
    if (m_durationMs >= 1000)
        return int(m_durationMs / 1000);
    const qint64 fromRow = rowDurationSeconds(m_message);
    return fromRow >= 1 ? int(fromRow) : 1;
}

int AudioMessageState::positionSeconds() const
{
    return int(std::clamp<qint64>(m_positionMs / 1000, 0, totalSeconds()));
}

QString AudioMessageState::totalText() const
{
    // Unlike totalSeconds this has no minimum of 1, so an unknown length reads "0:00" and not
    // "0:01".
    if (m_durationMs >= 1000)
        return formatDuration(m_durationMs);
    return formatDuration(rowDurationSeconds(m_message) * 1000);
}

QString AudioMessageState::formatDuration(qint64 milliseconds)
{
    // 3725000 ms are 3725 s: 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as "1:02:05".
    // Negative input counts as 0.
    const qint64 total = std::max<qint64>(0, milliseconds / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    if (hours > 0)
        return u"%1:%2:%3"_s.arg(hours)
            .arg(minutes, 2, 10, QChar(u'0'))
            .arg(seconds, 2, 10, QChar(u'0'));
    return u"%1:%2"_s.arg(minutes).arg(seconds, 2, 10, QChar(u'0'));
}

void AudioMessageState::setPlayback(bool playing, bool loading)
{
    if (m_playing == playing && m_loading == loading)
        return;
    m_playing = playing;
    m_loading = loading;
    Q_EMIT playbackChanged();
}

void AudioMessageState::createPlayer()
{
    // The slots use this object as their context, so Qt disconnects them when the card is
    // destroyed.
    m_player = std::make_unique<QMediaPlayer>();
    // The player's child: it goes with the player, which is retired without taking it off.
    m_player->setAudioOutput(new QAudioOutput(m_player.get()));
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        m_durationMs = duration;
        Q_EMIT timesChanged();
    });
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        m_positionMs = position;
        Q_EMIT timesChanged();
    });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, [this] {
        // A player that has reached the end of its media does not count as playing, whatever its
        // playback state says at that moment.
        const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState &&
                             m_player->mediaStatus() != QMediaPlayer::EndOfMedia;
        // Starting to play ends the loading state; any other change of state leaves it as it was,
        // so a load still under way keeps showing.
        setPlayback(playing, m_loading && !playing);
    });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                switch (status) {
                case QMediaPlayer::LoadedMedia:
                case QMediaPlayer::BufferedMedia:
                    // Ends the loading state only; whether audio is playing is decided by the
                    // playback state handler.
                    setPlayback(m_playing, false);
                    break;
                case QMediaPlayer::EndOfMedia:
                    // The seek bar goes back to the start, but the player is kept, so the next tap
                    // replays without loading again.
                    m_positionMs = 0;
                    Q_EMIT timesChanged();
                    setPlayback(false, false);
                    break;
                case QMediaPlayer::InvalidMedia:
                    playbackFailed(m_player->errorString().isEmpty() ? u"Invalid media"_s
                                                                     : m_player->errorString());
                    break;
                default:
                    break;
                }
            });
    connect(
        m_player.get(), &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString& description) { playbackFailed(description); });
}

void AudioMessageState::dropPlayer()
{
    // A failed fetch of a copy arrives here before there is a player, and then there is nothing to
    // retire.
    if (!m_player)
        return;
    // Called from the player's own notifications: it goes once they have returned.
    retireMediaPlayer(std::move(m_player));
    useCopy({});
}

void AudioMessageState::useCopy(const QString& path)
{
    QHash<QString, int>& inUse = copiesInUse();
    // The old path is released before the new one is counted. With two cards on one file the count
    // drops from 2 to 1 and the entry stays; at 0 it is removed, so the table's keys are just the
    // paths still held.
    if (!m_copyInUse.isEmpty() && --inUse[m_copyInUse] <= 0)
        inUse.remove(m_copyInUse);
    m_copyInUse = path;
    if (!path.isEmpty())
        ++inUse[path];
}

void AudioMessageState::playbackFailed(const QString& description)
{
    qCWarning(lcAttachments).noquote() << u"[AudioMessage] Playback error: "_s + description;
    // The next tap starts over with a new player instead of the broken one.
    dropPlayer();
    // dropPlayer leaves both flags alone, so they are cleared here; otherwise the card would still
    // look busy after a failed load.
    setPlayback(false, false);
    Q_EMIT snackRequested(u"Audio playback error: "_s + description, {}, {}, 4000);
}

void AudioMessageState::togglePlay()
{
    const QString url = playUrl();
    if (url.isEmpty()) {
        Q_EMIT snackRequested(u"Audio URL not available"_s, {}, {}, 4000);
        return;
    }
    // Without a player the address decides how to start. Once there is one, taps act on it and the
    // address is not loaded again.
    if (!m_player) {
        if (playsFromCopy(url)) {
            playFromCopy(url);
            return;
        }
        startPlayer(QUrl(url));
        return;
    }
    if (m_playing) {
        m_player->pause();
        return;
    }
    // Playback that ran to its end has to be rewound before it can be heard again.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void AudioMessageState::startPlayer(const QUrl& source)
{
    // Loading is set before the source, so that notifications raised while it is being set find
    // the flag already up and can clear it.
    setPlayback(false, true);
    createPlayer();
    m_player->setSource(source);
    m_player->play();
}

bool AudioMessageState::playsFromCopy(const QString& url)
{
    const QUrl address(url);
    // Only the path is examined, in lower case, so "note.OGG?x=1" qualifies. Other schemes, such
    // as a local file, need no copy.
    const QString path = address.path().toLower();
    return (address.scheme() == u"http"_s || address.scheme() == u"https"_s) &&
           (path.endsWith(u".ogg"_s) || path.endsWith(u".oga"_s) || path.endsWith(u".opus"_s));
}

// Ogg over the network: the demuxer reads it as a stream and takes its length from the first
// pages (a 3 s note reads 1.5 s and seeks stop there; a server without byte ranges does not
// play it at all). A local copy has its real length and seeks; voice notes are small, and the
// copy is kept for the next play.
QCoro::Task<void> AudioMessageState::playFromCopy(QString url)
{
    // There is no player yet during the fetch, so another tap gets here again; the flag keeps it
    // from starting a second fetch.
    if (m_fetchingCopy)
        co_return;
    // The card can be destroyed while the download is awaited. After the wait no member may be
    // touched until this pointer has been checked.
    QPointer<AudioMessageState> self(this);
    m_fetchingCopy = true;
    setPlayback(false, true);
    const QString folder = copiesFolder();
    AttachmentDownloads copies(folder, folder + u"/index.json"_s);
    copies.setMaxBytes(MaxCopyBytes);
    const QUrl address(url);
    const QString name = address.fileName();
    const AttachmentDownloads::Result copy = co_await copies.download(address, name);
    if (!self)
        co_return;
    m_fetchingCopy = false;
    if (!copy.ok()) {
        // A status other than 0 and 200 is reported as the server's answer. Otherwise the
        // download's own error text says more.
        playbackFailed(copy.status != 0 && copy.status != 200
                           ? u"Server returned %1"_s.arg(copy.status)
                           : copy.error);
        co_return;
    }
    // The address may have changed during the wait and a tap may have started a player for the new
    // one; that player is left alone.
    if (!m_player) {
        startPlayer(QUrl::fromLocalFile(copy.path));
        useCopy(copy.path);
    }
    // Read after useCopy, so the copy just started is in the set together with those of other
    // cards.
    const QList<QString> inUse = copiesInUse().keys();
    copies.prune(MaxCopiesBytes, QSet<QString>(inUse.cbegin(), inUse.cend()));
}

void AudioMessageState::seek(int seconds)
{
    // The shown position is not set here; it follows when the player reports positionChanged.
    if (m_player)
        m_player->setPosition(qint64(seconds) * 1000);
}

void AudioMessageState::setProgress(double progress)
{
    // qFuzzyCompare compares relatively and is of no use near 0. Adding 2 moves the range from -1
    // to 1 up to 1 to 3.
    if (qFuzzyCompare(m_progress + 2, progress + 2))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void AudioMessageState::download()
{
    downloadAudio();
}

QCoro::Task<void> AudioMessageState::downloadAudio()
{
    const QString url = playUrl();
    // A second call during a running download ends here without a message.
    if (url.isEmpty() || m_downloading)
        co_return;
    QPointer<AudioMessageState> self(this);
    m_downloading = true;
    Q_EMIT downloadingChanged();
    setProgress(-1);
    const QString name = downloadName();
    Q_EMIT snackRequested(u"Downloading "_s + name + u"..."_s, {}, {}, 4000);

    // Arguments of co_await are named locals: the frame owns them for the whole wait.
    AttachmentDownloads downloads = m_downloads;
    const QUrl address(url);
    // The callback holds a QPointer and not a bare this, as it may be called after the card is
    // gone. 512 of 2048 bytes give 0.25; a total of 0 or less gives -1.
    AttachmentDownloads::Progress progress = [self](qint64 received, qint64 total) {
        if (self)
            self->setProgress(total > 0 ? double(received) / double(total) : -1);
    };
    const AttachmentDownloads::Result result = co_await downloads.download(address, name, progress);
    if (!self)
        co_return;
    if (result.ok()) {
        // Shows the part after the last "/", or the whole path if there is none, while the action
        // gets the full path.
        Q_EMIT snackRequested(u"Saved: "_s + result.path.mid(result.path.lastIndexOf(u'/') + 1),
                              u"PLAY"_s, result.path, 0);
    } else {
        const QString error = result.status != 0 && result.status != 200
                                  ? u"Exception: Server returned %1"_s.arg(result.status)
                                  : result.error;
        qCWarning(lcAttachments).noquote() << u"[AudioMessage] Download failed: "_s + error;
        Q_EMIT snackRequested(u"Audio download failed: "_s + error, {}, {}, 4000);
    }
    // Reached after success and failure alike; until then further downloads are refused.
    m_downloading = false;
    Q_EMIT downloadingChanged();
}

void AudioMessageState::openSaved(const QString& path)
{
    // The other outcomes raise no signal here.
    if (AttachmentOpener::open(m_services.urlOpener(), path) ==
        AttachmentOpener::Outcome::NotAllowed)
        Q_EMIT unsafeFileWarningRequested(path);
}

} // namespace korvantis

namespace korvantis {

void AudioMessageState::showInFolder(const QString& path)
{
    AttachmentOpener::showInFolder(m_services.urlOpener(), path);
}

} // namespace korvantis
