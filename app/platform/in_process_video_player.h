#pragma once

#include "platform/native_channels.h"

#include <QPointer>
#include <QUrl>
#include <memory>

Q_MOC_INCLUDE(<QMediaPlayer>)

class QMediaPlayer;

namespace korvantis {

// The host side of the exoplayer channels, run inside the program with Qt Multimedia: it
// answers the player's methods on com.korvantis.communities/exoplayer and reports state,
// position and errors on com.korvantis.communities/exoplayer_events while listened to. Other
// channels are not handled here. The picture goes to the VideoOutput given last.
class InProcessVideoPlayer final : public NativeChannels
{
    Q_OBJECT

public:
    explicit InProcessVideoPlayer(QObject* parent = nullptr);
    ~InProcessVideoPlayer() override;

    QCoro::Task<CallResult> invokeMethod(QString channel, QString method,
                                         QVariant argument = {}) override;
    void setMethodCallHandler(const QString& channel, MethodHandler handler) override;
    void listen(const QString& eventChannel, const QVariant& argument = {}) override;
    void cancel(const QString& eventChannel) override;

    // What shows the picture, null detaches: a QML VideoOutput, a QVideoSink, or an item with a
    // `videoSink` property holding its sink as a child (VideoFrameView). Such an item is let go
    // as it is destroyed, before its sink is, so it may go while the video plays. The player
    // itself is made with the first video.
    void setVideoOutput(QObject* output);
    QMediaPlayer* player() const { return m_player.get(); }

    // A player that has loaded its source ahead (no outputs, paused): the next prepareAndPlay of
    // that source plays it rather than opening the address again. Replaces one given before;
    // dropped when another source is played.
    void adoptPrepared(std::unique_ptr<QMediaPlayer> prepared);

private:
    // Plays the address from its start on a fresh player.
    void playFresh(const QUrl& source);
    void install(std::unique_ptr<QMediaPlayer> player);
    void applyVideoOutput();
    CallResult call(const QString& method, const QVariantMap& arguments);
    void sendEvent(const QString& type, const QVariant& payload);
    void sendState();
    void sendPosition();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QMediaPlayer> m_prepared;
    QPointer<QObject> m_videoOutput;
    QMetaObject::Connection m_outputGoing;
    double m_speed = 1.0;
    double m_volume = 1.0;
    bool m_listening = false;
    QString m_lastState;
};

} // namespace korvantis
