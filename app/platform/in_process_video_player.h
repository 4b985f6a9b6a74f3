#pragma once

#include "platform/media_thread.h"
#include "platform/native_channels.h"

#include <QPointer>
#include <QSet>
#include <memory>

namespace korvantis {

class VideoPlayerCore;

// The host side of the exoplayer channels, run inside the program with Qt Multimedia: it
// answers the player's methods on com.korvantis.communities/exoplayer and reports state,
// position and errors on com.korvantis.communities/exoplayer_events while listened to. Other
// channels are not handled here. The player runs in the media thread (see media_thread.h):
// methods are passed on in order and answered at once, so no call waits for the pipeline.
class InProcessVideoPlayer final : public NativeChannels
{
    Q_OBJECT

public:
    explicit InProcessVideoPlayer(QObject* parent = nullptr);
    // Waits for the media thread to let go of the player and its sink.
    ~InProcessVideoPlayer() override;

    QCoro::Task<CallResult> invokeMethod(QString channel, QString method,
                                         QVariant argument = {}) override;
    void setMethodCallHandler(const QString& channel, MethodHandler handler) override;
    void listen(const QString& eventChannel, const QVariant& argument = {}) override;
    void cancel(const QString& eventChannel) override;

    // What shows the picture, null detaches: an item whose `videoSink` property holds a
    // QVideoSink that is its child, made on this thread (VideoFrameView, VideoOutput). The item
    // may be destroyed while the video plays: its sink then outlives it until the player has
    // let go of it. Anything else is refused (its sink's life could not be kept).
    void setVideoOutput(QObject* output);

    // A player made in the media thread that loaded its source ahead (no outputs, paused),
    // claimed there: the next prepareAndPlay of that source plays it rather than opening the
    // address again. Replaces one given before; dropped when another source is played.
    void adoptPrepared(PlayerClaim claim);

private:
    VideoPlayerCore* m_core;  // lives in the media thread; deleted there by the destructor
    QSet<QObject*> m_outputs; // every output given, watched until it goes
    bool m_listening = false;
};

} // namespace korvantis
