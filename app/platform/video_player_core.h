#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <memory>

class QMediaPlayer;
class QVideoSink;

namespace korvantis {

// The player behind InProcessVideoPlayer, living in the media thread (see media_thread.h) and
// called only there: it plays the exoplayer channel's methods on a QMediaPlayer made with each
// video and reports state, position and errors as the channel's events.
class VideoPlayerCore final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~VideoPlayerCore() override;

    // A method of the exoplayer channel the host knows (see InProcessVideoPlayer).
    void call(const QString& method, const QVariantMap& arguments);
    // Where the picture goes; null detaches. The sink must stay alive until another is set.
    void setSink(QVideoSink* sink);
    // Lets go of `sink` if it is the one drawn into.
    void releaseSink(QVideoSink* sink);
    // A player made in this thread that loaded its source ahead (no outputs, paused): the next
    // prepareAndPlay of that source plays it. Replaces one given before; dropped when another
    // source is played.
    void adoptPrepared(std::unique_ptr<QMediaPlayer> prepared);

Q_SIGNALS:
    void event(const QString& type, const QVariant& payload);

private:
    void playFresh(const QUrl& source);
    void install(std::unique_ptr<QMediaPlayer> player);
    void sendState();
    void sendPosition();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QMediaPlayer> m_prepared;
    QVideoSink* m_sink = nullptr;
    double m_speed = 1.0;
    double m_volume = 1.0;
    QString m_lastState;
};

} // namespace korvantis
