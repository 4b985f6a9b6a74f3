/*
 * Plays meme sounds and music previews through two separate players and collects cover artwork for
 * music cards. Each player is made when first needed, and starting a sound replaces what that
 * player had. Cover lookups run as coroutines that may finish late, so they check that the object
 * still exists and is not closed before storing a result. Once close() has run, further play and
 * cover requests do nothing.
 */
#include "features/chat/bubbles/chat_sound_players.h"

#include "features/chat/bubbles/bubble_rules.h"
#include "features/library/music_screen.h"
#include "utils/itunes_service.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

const QString AssetPrefix = u"assets/"_s;

// The strings are taken by value because the coroutine frame must own them while the search is
// pending.
QCoro::Task<QString> itunesCover(QString host, QString title)
{
    const auto songs = co_await ItunesService::searchSongs(std::move(host), std::move(title));
    co_return songs.isEmpty() ? QString() : songs.first().value(u"cover_url"_s);
}

} // namespace

ChatSoundPlayers::ChatSoundPlayers(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.makePlayer)
        m_dependencies.makePlayer = [] { return std::make_unique<MediaPreviewPlayer>(); };
    // The host is copied into the function, so a lookup does not reach back into this object.
    if (!m_dependencies.coverLookup)
        m_dependencies.coverLookup = [host = m_dependencies.itunesHost](QString title) {
            return itunesCover(host, std::move(title));
        };
}

ChatSoundPlayers::~ChatSoundPlayers() = default;

// For example, "assets/air%20horn.mp3" becomes "air horn". The split gives at least one part even
// for an empty source, so taking the last is valid.
QString ChatSoundPlayers::memeName(const QString& source)
{
    QString name = source.split(u'/').constLast();
    name.remove(u".mp3"_s);
    name.replace(u"%20"_s, u" "_s);
    return name;
}

QString ChatSoundPlayers::musicTitle(const QString& text)
{
    const QString trimmed = text.trimmed();
    for (const QString& separator : {u"\u00c2\u00b7"_s, u" by "_s}) {
        const QStringList parts = trimmed.split(separator);
        if (parts.size() >= 2)
            return parts.first().trimmed();
    }
    return trimmed;
}

QString ChatSoundPlayers::coverKey(const QString& id, const QString& text)
{
    return (id.trimmed().isEmpty() ? text : id).trimmed();
}

void ChatSoundPlayers::playMeme(const QString& source)
{
    if (m_closed)
        return;
    QUrl url;
    if (source.startsWith(AssetPrefix)) {
        // QFile and QUrl spell a resource differently: "assets/a.mp3" is checked as
        // ":/korvantis/assets/a.mp3" and played as "qrc:/korvantis/assets/a.mp3".
        const QString file = u":/korvantis/"_s + source;
        if (!QFile::exists(file)) {
            Q_EMIT playFailed(u"Error: no such sound: "_s + source);
            return;
        }
        url = QUrl(u"qrc"_s + file);
    } else {
        url = loadableLocator(source, false);
        if (url.isEmpty()) {
            Q_EMIT playFailed(u"Error: cannot play "_s + source);
            return;
        }
    }
    if (!m_memePlayer)
        m_memePlayer = m_dependencies.makePlayer();
    m_memePlayer->playFromStart(url);
}

// Other sources are dropped without playFailed, since nobody asked for the sound.
void ChatSoundPlayers::autoplayMeme(const QString& source)
{
    if (source.trimmed().startsWith(AssetPrefix))
        playMeme(source.trimmed());
}

void ChatSoundPlayers::toggleMusic(const QString& id, const QString& previewUrl,
                                   bool playingAsBuilt)
{
    if (m_closed)
        return;
    if (!m_musicPlayer)
        m_musicPlayer = m_dependencies.makePlayer();
    // The card's own view decides here, not a comparison of `id` with the playing one.
    if (playingAsBuilt) {
        m_musicPlayer->pause();
        m_playingMusicId.clear();
        Q_EMIT playingMusicIdChanged();
        return;
    }
    // Previews come from rows: only web addresses are played.
    const QUrl url = loadableLocator(previewUrl, false);
    // An unusable preview leaves the current one playing and its mark unchanged.
    if (url.isEmpty())
        return;
    m_musicPlayer->playFromStart(url);
    m_playingMusicId = id;
    Q_EMIT playingMusicIdChanged();
}

void ChatSoundPlayers::requestCover(const QString& id, const QString& text)
{
    const QString key = coverKey(id, text);
    const QString title = musicTitle(text);
    if (m_closed || key.isEmpty() || title.isEmpty() || m_lookedUp.contains(key))
        return;
    // Marked before the wait, so a second request for the same key during the lookup starts
    // nothing.
    m_lookedUp.insert(key);
    // The lambda captures nothing: it is a temporary that is gone once the coroutine first
    // suspends, while its parameters live on in the frame.
    [](QPointer<ChatSoundPlayers> self, QString key,
       QCoro::Task<QString> lookup) -> QCoro::Task<void> {
        const QString cover = (co_await std::move(lookup)).trimmed();
        if (!self || self->m_closed || cover.isEmpty())
            co_return;
        self->m_covers.insert(key, QUrl::fromPercentEncoding(cover.toUtf8()));
        Q_EMIT self->coversChanged();
    }(this, key, m_dependencies.coverLookup(title));
}

void ChatSoundPlayers::close()
{
    m_closed = true;
    m_memePlayer.reset();
    m_musicPlayer.reset();
}

} // namespace korvantis::chat
