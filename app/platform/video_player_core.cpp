#include "platform/video_player_core.h"

#include "platform/media_player_retirement.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoSink>

using namespace Qt::StringLiterals;

namespace korvantis {

VideoPlayerCore::~VideoPlayerCore()
{
    retireMediaPlayer(std::move(m_player));
    retireMediaPlayer(std::move(m_prepared));
}

void VideoPlayerCore::install(std::unique_ptr<QMediaPlayer> player)
{
    // A call may come from inside one of the old player's signals: it is let go later.
    retireMediaPlayer(std::move(m_player));
    m_player = std::move(player);
    // Each player has its own output, its child: it leaves with the player when retired, which
    // then need not take it off a paused pipeline (that blocks for a while).
    auto* output = new QAudioOutput(m_player.get());
    output->setVolume(float(m_volume));
    m_player->setAudioOutput(output);
    m_player->setPlaybackRate(m_speed);
    m_player->setLoops(QMediaPlayer::Once);
    m_player->setVideoSink(m_sink);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this] { sendState(); });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, [this] { sendState(); });
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this] { sendPosition(); });
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this] { sendPosition(); });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& description) {
                Q_EMIT event(u"error"_s,
                             description.isEmpty() ? QVariant() : QVariant(description));
            });
}

// Made with each video (the audio devices are opened only when something plays). A pipeline
// that reached its end or failed does not start again reliably (seeking back from
// the end fails inside the decoder, and the same source set again is ignored): a new player
// opens the address afresh.
void VideoPlayerCore::playFresh(const QUrl& source)
{
    install(std::make_unique<QMediaPlayer>());
    m_player->setSource(source);
    m_player->play();
}

void VideoPlayerCore::adoptPrepared(std::unique_ptr<QMediaPlayer> prepared)
{
    retireMediaPlayer(std::move(m_prepared));
    m_prepared = std::move(prepared);
}

void VideoPlayerCore::setSink(QVideoSink* sink)
{
    m_sink = sink;
    if (m_player)
        m_player->setVideoSink(sink);
}

void VideoPlayerCore::releaseSink(QVideoSink* sink)
{
    if (m_sink == sink)
        setSink(nullptr);
}

void VideoPlayerCore::call(const QString& method, const QVariantMap& arguments)
{
    if (method == u"prepareAndPlay"_s) {
        m_lastState.clear();
        const QString url = arguments.value(u"url"_s).toString();
        std::unique_ptr<QMediaPlayer> prepared = std::move(m_prepared);
        if (url.isEmpty()) {
            if (m_player)
                m_player->setSource({});
        } else if (prepared && prepared->source() == QUrl(url)) {
            install(std::move(prepared)); // never played: it stands at the start
            m_player->play();
        } else {
            playFresh(QUrl(url));
        }
        retireMediaPlayer(std::move(prepared));
        return;
    }
    if (method == u"setSpeed"_s) {
        m_speed = arguments.value(u"speed"_s).toDouble();
        if (m_player)
            m_player->setPlaybackRate(m_speed);
        return;
    }
    if (method == u"setVolume"_s) {
        m_volume = std::clamp(arguments.value(u"volume"_s).toDouble(), 0.0, 1.0);
        if (m_player && m_player->audioOutput())
            m_player->audioOutput()->setVolume(float(m_volume));
        return;
    }
    if (!m_player)
        return;
    if (method == u"pause"_s) {
        m_lastState.clear(); // the next play reports "ready" again
        m_player->pause();
    } else if (method == u"resume"_s) {
        m_lastState.clear();
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia ||
            m_player->error() != QMediaPlayer::NoError)
            playFresh(m_player->source());
        else
            m_player->play();
    } else if (method == u"stop"_s) {
        m_player->stop();
    } else if (method == u"seekTo"_s) {
        m_player->setPosition(arguments.value(u"position_ms"_s).toLongLong());
    }
}

void VideoPlayerCore::sendState()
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
    Q_EMIT event(u"state"_s, state);
}

void VideoPlayerCore::sendPosition()
{
    Q_EMIT event(u"position"_s, QVariantMap{{u"position_ms"_s, m_player->position()},
                                            {u"duration_ms"_s, m_player->duration()}});
}

} // namespace korvantis
