#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

Q_MOC_INCLUDE(<QMediaPlayer>)

class QMediaPlayer;

namespace korvantis {
class ServicesContext;
}

namespace korvantis::moment {

// The sound output the viewer's music goes through.
class MusicOutput
{
public:
    virtual ~MusicOutput() = default;
    // A URL already loaded goes on from where it stands.
    virtual void play(const QString& url) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

// Plays nothing: the output of a viewer whose context has no song player.
class SilentMusicOutput final : public MusicOutput
{
public:
    void play(const QString&) override {}
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
};

// The song player the moment viewers of a context share: one media player, loop off.
class AudioManager : public QObject, public MusicOutput
{
    Q_OBJECT
public:
    AudioManager();
    ~AudioManager() override;
    // The player the moment viewers of this context share; none for a detached context.
    static AudioManager* of(const ServicesContext& services);

    void play(const QString& url) override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

Q_SIGNALS:
    void playingChanged();

private:
    void ensurePlayer();

    QMediaPlayer* m_player = nullptr; // a child, retired when this goes
    QString m_currentUrl;
};

// The viewer's music: keeps the current drop's song in step with its lock and pause state,
// the pill's play and pause, and the pills the user closed. A closed pill stays closed and its
// song silent for that entry while the viewer is open.
class MomentMusic : public QObject
{
    Q_OBJECT

public:
    // output: none plays nothing until setOutput() gives one.
    explicit MomentMusic(MusicOutput* output = nullptr, QObject* parent = nullptr);
    void setOutput(MusicOutput* output) { m_output = output; }

    // The song's preview URL: preview, preview_url, previewUrl, audio_url, audioUrl, url.
    static QString previewUrl(const QVariant& music);
    // The pill's cover: cover, cover_url, coverUrl.
    static QString coverUrl(const QVariant& music);

    // Brings the song in line with the current entry.
    void sync(const QString& key, const QVariant& music, bool locked, bool paused);
    // An audio drop became current: its own sound plays instead, the song stops.
    void yieldTo(const QString& mediaUrl);
    // The pill's play and pause.
    void toggle(const QString& url);
    // The pill's close.
    void hide(const QString& key, const QVariant& music);
    bool isHidden(const QString& key) const { return m_hidden.contains(key); }
    // The song of this URL plays now.
    bool isPlaying(const QString& url) const;
    void stop();

Q_SIGNALS:
    void changed();

private:
    MusicOutput* output() const;

    MusicOutput* m_output;
    mutable SilentMusicOutput m_silent;
    QString m_activeUrl;
    QSet<QString> m_hidden;
};

} // namespace korvantis::moment
