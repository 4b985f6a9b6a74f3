#include "in_process_video_player.h"

#include "platform/media_thread.h"
#include "platform/video_player_core.h"
#include "utils/logging.h"

#include <QMediaPlayer>
#include <QThread>
#include <QVideoSink>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QVideoSink* childSinkOf(QObject* output)
{
    auto* sink = qobject_cast<QVideoSink*>(output->property("videoSink").value<QObject*>());
    return sink && sink->parent() == output && sink->thread() == output->thread() ? sink : nullptr;
}

} // namespace

InProcessVideoPlayer::InProcessVideoPlayer(QObject* parent)
    : NativeChannels(parent), m_core(new VideoPlayerCore)
{
    m_core->moveToThread(mediaThread());
    connect(m_core, &VideoPlayerCore::event, this,
            [this](const QString& type, const QVariant& payload) {
                if (m_listening)
                    Q_EMIT eventReceived(channels::ExoPlayerEvents,
                                         QVariantMap{{u"type"_s, type}, {u"payload"_s, payload}});
            });
}

InProcessVideoPlayer::~InProcessVideoPlayer()
{
    for (QObject* output : std::as_const(m_outputs))
        disconnect(output, nullptr, this, nullptr);
    // Once the core is gone no player holds a sink, and the outputs may take theirs along.
    VideoPlayerCore* core = m_core;
    if (mediaThreadRunning())
        QMetaObject::invokeMethod(
            core, [core] { delete core; }, Qt::BlockingQueuedConnection);
    else
        delete core;
}

QCoro::Task<NativeChannels::CallResult>
InProcessVideoPlayer::invokeMethod(QString channel, QString method, QVariant argument)
{
    static const QStringList known{u"prepareAndPlay"_s, u"setSpeed"_s, u"setVolume"_s, u"pause"_s,
                                   u"resume"_s,         u"stop"_s,     u"seekTo"_s};
    if (channel != channels::ExoPlayer || !known.contains(method))
        co_return CallResult{};
    QMetaObject::invokeMethod(
        m_core,
        [core = m_core, method, arguments = argument.toMap()] { core->call(method, arguments); },
        Qt::QueuedConnection);
    co_return CallResult{CallResult::Status::Success, {}, {}};
}

void InProcessVideoPlayer::setMethodCallHandler(const QString&, MethodHandler)
{
    // The player makes no calls into the program.
}

void InProcessVideoPlayer::listen(const QString& eventChannel, const QVariant&)
{
    if (eventChannel == channels::ExoPlayerEvents)
        m_listening = true;
}

void InProcessVideoPlayer::cancel(const QString& eventChannel)
{
    if (eventChannel == channels::ExoPlayerEvents)
        m_listening = false;
}

void InProcessVideoPlayer::setVideoOutput(QObject* output)
{
    QVideoSink* sink = output ? childSinkOf(output) : nullptr;
    if (output && !sink) {
        qCWarning(lcNativeChannels)
            << "video output refused: it holds no sink of its own" << output;
        output = nullptr;
    }
    if (output && !m_outputs.contains(output)) {
        m_outputs.insert(output);
        // destroyed() comes before the item's children go: its sink is taken out of it and
        // destroyed once the player, which may still draw into it, has let go.
        connect(output, &QObject::destroyed, this, [this, output, sink = QPointer(sink)] {
            m_outputs.remove(output);
            if (!sink)
                return;
            QVideoSink* kept = sink;
            kept->setParent(nullptr);
            // Run by the keeper: the sink goes even if the core went first.
            runInMediaThread([core = QPointer(m_core), kept] {
                if (core)
                    core->releaseSink(kept);
                kept->deleteLater();
            });
        });
    }
    QMetaObject::invokeMethod(
        m_core, [core = m_core, sink] { core->setSink(sink); }, Qt::QueuedConnection);
}

void InProcessVideoPlayer::adoptPrepared(PlayerClaim claim)
{
    if (!claim)
        return;
    QMetaObject::invokeMethod(
        m_core, [core = m_core, claim = std::move(claim)] { core->adoptPrepared(claim()); },
        Qt::QueuedConnection);
}

} // namespace korvantis
