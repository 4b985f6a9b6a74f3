#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("features/library/music_screen.h")

namespace korvantis {
class PreviewPlayer;
}

namespace korvantis::chat {

// The chat's two sound players: the meme sounds and the music previews (one playing at a time),
// and the music cards' cover artwork. The players are made on first use and released by close().
class ChatSoundPlayers : public QObject
{
    Q_OBJECT

    // The id of the music message marked as playing; "" for none.
    Q_PROPERTY(QString playingMusicId READ playingMusicId NOTIFY playingMusicIdChanged)
    // Cover artwork URLs (decoded) by coverKey().
    Q_PROPERTY(QVariantMap covers READ covers NOTIFY coversChanged)

public:
    struct Dependencies
    {
        // Makes a player; none: one over Qt Multimedia.
        std::function<std::unique_ptr<PreviewPlayer>()> makePlayer;
        // The cover URL of the best song found for a title ("" for none); none: the iTunes
        // search at itunesHost.
        std::function<QCoro::Task<QString>(QString title)> coverLookup;
        QString itunesHost;
    };

    explicit ChatSoundPlayers(Dependencies dependencies = {}, QObject* parent = nullptr);
    ~ChatSoundPlayers() override;

    // The name a meme pill shows: the source's last segment, ".mp3" removed, "%20" as blanks.
    Q_INVOKABLE static QString memeName(const QString& source);
    // The title a music card shows: the text before "Â·" or else before " by ", trimmed.
    Q_INVOKABLE static QString musicTitle(const QString& text);
    // A music card's cover key: the id when it is not blank, else the text; trimmed.
    Q_INVOKABLE static QString coverKey(const QString& id, const QString& text);

    QString playingMusicId() const { return m_playingMusicId; }
    QVariantMap covers() const { return m_covers; }

    // Plays a meme sound instead of the one playing: a packaged sound ("assets/...") or an
    // http(s) URL. A failure emits playFailed.
    Q_INVOKABLE void playMeme(const QString& source);
    // Plays a meme sound that nobody tapped: only packaged sounds play by themselves.
    Q_INVOKABLE void autoplayMeme(const QString& source);
    // A tap on a music card built with `playingAsBuilt`: pauses it, or plays `previewUrl` from
    // its start instead of any other preview and marks `id` as playing.
    Q_INVOKABLE void toggleMusic(const QString& id, const QString& previewUrl, bool playingAsBuilt);
    // Looks up the cover of a card without one, once per key (answers and failures kept).
    Q_INVOKABLE void requestCover(const QString& id, const QString& text);

    // Stops and releases both players (the chat closes).
    void close();

Q_SIGNALS:
    void playingMusicIdChanged();
    void coversChanged();
    // "Error: " and the reason.
    void playFailed(const QString& text);

private:
    Dependencies m_dependencies;
    std::unique_ptr<PreviewPlayer> m_memePlayer;
    std::unique_ptr<PreviewPlayer> m_musicPlayer;
    QString m_playingMusicId;
    QVariantMap m_covers;
    QSet<QString> m_lookedUp; // keys looked up or being looked up
    bool m_closed = false;
};

} // namespace korvantis::chat
