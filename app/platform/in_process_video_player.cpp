#include "in_process_video_player.h"

#include "platform/media_player_retirement.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoSink>

using namespace Qt::StringLiterals;

namespace korvantis {

InProcessVideoPlayer::InProcessVideoPlayer(QObject* parent) : NativeChannels(parent) {}

InProcessVideoPlayer::~InProcessVideoPlayer()
{
    retireMediaPlayer(std::move(m_player));
    retireMediaPlayer(std::move(m_prepared));
}

void InProcessVideoPlayer::install(std::unique_ptr<QMediaPlayer> player)
{
    // The outputs go to the new player only; a call may come from inside one of the old one's
    // signals, and it is let go later.
    retireMediaPlayer(std::move(m_player));
    m_player = std::move(player);
    // Each player has its own output, its child: it leaves with the player when retired, which
    // then need not take it off a paused pipeline (that blocks for a while).
    auto* output = new QAudioOutput(m_player.get());
    output->setVolume(float(m_volume));
    m_player->setAudioOutput(output);
    m_player->setPlaybackRate(m_speed);
    m_player->setLoops(QMediaPlayer::Once);
    applyVideoOutput();
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this] { sendState(); });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, [this] { sendState(); });
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this] { sendPosition(); });
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this] { sendPosition(); });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& description) {
                sendEvent(u"error"_s, description.isEmpty() ? QVariant() : QVariant(description));
            });
}

// Made with each video (the audio devices are opened only when something plays). A pipeline
// that reached its end or failed does not start again reliably (seeking back from
// the end fails inside the decoder, and the same source set again is ignored): a new player
// opens the address afresh.
void InProcessVideoPlayer::playFresh(const QUrl& source)
{
    install(std::make_unique<QMediaPlayer>());
    m_player->setSource(source);
    m_player->play();
}

void InProcessVideoPlayer::adoptPrepared(std::unique_ptr<QMediaPlayer> prepared)
{
    m_prepared = std::move(prepared);
}

QCoro::Task<NativeChannels::CallResult>
InProcessVideoPlayer::invokeMethod(QString channel, QString method, QVariant argument)
{
    if (channel != channels::ExoPlayer)
        co_return CallResult{};
    co_return call(method, argument.toMap());
}

NativeChannels::CallResult InProcessVideoPlayer::call(const QString& method,
                                                      const QVariantMap& arguments)
{
    const CallResult done{CallResult::Status::Success, {}, {}};
    if (method == u"prepareAndPlay"_s) {
        m_lastState.clear();
        const QString url = arguments.value(u"url"_s).toString();
        std::unique_ptr<QMediaPlayer> prepared = std::move(m_prepared);
        if (url.isEmpty()) {
            if (m_player)
                m_player->setSource({});
            return done;
        }
        if (prepared && prepared->source() == QUrl(url)) {
            install(std::move(prepared)); // never played: it stands at the start
            m_player->play();
        } else {
            playFresh(QUrl(url));
        }
        return done;
    }
    if (method == u"setSpeed"_s) {
        m_speed = arguments.value(u"speed"_s).toDouble();
        if (m_player)
            m_player->setPlaybackRate(m_speed);
        return done;
    }
    if (method == u"setVolume"_s) {
        m_volume = std::clamp(arguments.value(u"volume"_s).toDouble(), 0.0, 1.0);
        if (m_player && m_player->audioOutput())
            m_player->audioOutput()->setVolume(float(m_volume));
        return done;
    }
    const QStringList others{u"pause"_s, u"resume"_s, u"stop"_s, u"seekTo"_s};
    if (!m_player)
        return others.contains(method) ? done : CallResult{};
    if (method == u"pause"_s) {
        m_lastState.clear(); // the next play reports "ready" again
        m_player->pause();
        return done;
    }
    if (method == u"resume"_s) {
        m_lastState.clear();
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia ||
            m_player->error() != QMediaPlayer::NoError)
            playFresh(m_player->source());
        else
            m_player->play();
        return done;
    }
    if (method == u"stop"_s) {
        m_player->stop();
        return done;
    }
    if (method == u"seekTo"_s) {
        m_player->setPosition(arguments.value(u"position_ms"_s).toLongLong());
        return done;
    }
    return CallResult{};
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
    disconnect(m_outputGoing);
    m_videoOutput = output;
    // destroyed() comes before the item's children go: the sink is still whole when let go.
    if (output)
        m_outputGoing =
            connect(output, &QObject::destroyed, this, [this] { setVideoOutput(nullptr); });
    applyVideoOutput();
}

void InProcessVideoPlayer::applyVideoOutput()
{
    if (!m_player)
        return;
    QObject* output = m_videoOutput.data();
    if (!output) {
        // A sink given directly is not dropped by setVideoOutput(nullptr).
        m_player->setVideoSink(nullptr);
        m_player->setVideoOutput(nullptr);
        return;
    }
    auto* sink = qobject_cast<QVideoSink*>(output);
    if (!sink)
        sink = qobject_cast<QVideoSink*>(output->property("videoSink").value<QObject*>());
    if (sink)
        m_player->setVideoSink(sink);
    else
        m_player->setVideoOutput(output);
}

void InProcessVideoPlayer::sendEvent(const QString& type, const QVariant& payload)
{
    if (m_listening)
        Q_EMIT eventReceived(channels::ExoPlayerEvents,
                             QVariantMap{{u"type"_s, type}, {u"payload"_s, payload}});
}

void InProcessVideoPlayer::sendState()
{
    // The channel knows three states: playing ("ready"), waiting for data and finished. A
    // paused or stopped player sends none; the view already knows it asked for that.
    QString state;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        state = u"buffering"_s;
        break;
    case QMediaPlayer::EndOfMedia:
        state = u"ended"_s;
        break;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            state = u"ready"_s;
        break;
    default:
        break;
    }
    if (state.isEmpty() || state == m_lastState)
        return;
    m_lastState = state;
    sendEvent(u"state"_s, state);
}

void InProcessVideoPlayer::sendPosition()
{
    sendEvent(u"position"_s, QVariantMap{{u"position_ms"_s, m_player->position()},
                                         {u"duration_ms"_s, m_player->duration()}});
}

} // namespace korvantis
