#include "exo_video_player.h"

#include "features/moments/exo_player_service.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis {

ExoVideoPlayerState::ExoVideoPlayerState(QObject* parent) : ServicesUser(parent) {}

ExoVideoPlayerState::~ExoVideoPlayerState()
{
    close();
}

void ExoVideoPlayerState::setService(ExoPlayerService* service)
{
    m_service = service;
}

ExoPlayerService* ExoVideoPlayerState::service()
{
    return m_service;
}

void ExoVideoPlayerState::componentComplete()
{
    open();
}

void ExoVideoPlayerState::open()
{
    if (m_opened)
        return;
    m_opened = true;
    ExoPlayerService* player = service();
    if (!player)
        return;
    // Events reach only the view that opened last; after this view is gone they are dropped.
    QPointer<ExoVideoPlayerState> self(this);
    player->stateListener = [self](const QString& state) {
        if (!self || self->m_closed)
            return;
        if (state == u"ready"_s)
            self->setState(false, true, false);
        else if (state == u"buffering"_s)
            self->setState(true, false, self->m_error);
        else
            self->setState(false, false, self->m_error);
    };
    player->errorListener = [self](const QString& text) {
        if (!self || self->m_closed)
            return;
        self->m_errorText = text;
        self->setState(false, self->m_playing, true);
        Q_EMIT self->stateChanged();
    };
    player->positionListener = [self](qint64 position, qint64 duration) {
        if (!self || self->m_closed || self->m_dragging)
            return;
        self->m_positionMs = position;
        self->m_durationMs = duration;
        Q_EMIT self->timesChanged();
    };
    player->startListening();
    if (m_surface)
        player->attachSurface(m_surface);
}

void ExoVideoPlayerState::start()
{
    if (m_started || m_closed)
        return;
    open();
    m_started = true;
    if (ExoPlayerService* player = service()) {
        player->prepareAndPlay(m_url);
        player->setVolume(1.0);
    }
}

void ExoVideoPlayerState::close()
{
    if (m_closed || !m_opened)
        return;
    m_closed = true;
    if (m_service) {
        if (m_surface)
            m_service->attachSurface(nullptr);
        m_service->stopListening();
        m_service->stop();
    }
}

void ExoVideoPlayerState::setUrl(const QString& url)
{
    if (m_url == url || url.isEmpty())
        return;
    m_url = url;
    Q_EMIT urlChanged();
    if (!m_started || m_closed)
        return;
    m_positionMs = 0;
    m_durationMs = 0;
    Q_EMIT timesChanged();
    setState(true, m_playing, false);
    if (ExoPlayerService* player = service()) {
        player->prepareAndPlay(m_url);
        player->setVolume(1.0);
    }
}

void ExoVideoPlayerState::setSurface(QObject* surface)
{
    if (m_surface == surface)
        return;
    m_surface = surface;
    Q_EMIT surfaceChanged();
    if (m_opened && !m_closed && service())
        service()->attachSurface(surface);
}

void ExoVideoPlayerState::setState(bool buffering, bool playing, bool error)
{
    if (m_buffering == buffering && m_playing == playing && m_error == error)
        return;
    m_buffering = buffering;
    m_playing = playing;
    m_error = error;
    Q_EMIT stateChanged();
}

double ExoVideoPlayerState::progressFraction() const
{
    if (m_durationMs <= 0)
        return 0;
    return std::clamp(double(m_positionMs) / double(m_durationMs), 0.0, 1.0);
}

QString ExoVideoPlayerState::timeText() const
{
    return ExoPlayerService::formatDuration(m_positionMs) + u" / "_s +
           ExoPlayerService::formatDuration(m_durationMs);
}

QString ExoVideoPlayerState::speedText() const
{
    return QString::number(m_speed) + u"x"_s;
}

double ExoVideoPlayerState::nextSpeed(double current)
{
    const qsizetype count = std::size(Speeds);
    for (qsizetype i = 0; i < count; ++i) {
        if (std::abs(Speeds[i] - current) < 0.01)
            return Speeds[(i + 1) % count];
    }
    return Speeds[0];
}

void ExoVideoPlayerState::togglePlayPause()
{
    if (ExoPlayerService* player = service()) {
        if (m_playing)
            player->pause();
        else
            player->resume();
    }
    setState(m_buffering, !m_playing, m_error);
}

void ExoVideoPlayerState::cycleSpeed()
{
    m_speed = nextSpeed(m_speed);
    Q_EMIT speedChanged();
    if (ExoPlayerService* player = service())
        player->setSpeed(m_speed);
}

void ExoVideoPlayerState::retry()
{
    setState(true, m_playing, false);
    if (ExoPlayerService* player = service())
        player->prepareAndPlay(m_url);
}

void ExoVideoPlayerState::beginDrag()
{
    m_dragging = true;
    Q_EMIT draggingChanged();
}

void ExoVideoPlayerState::dragTo(double fraction)
{
    m_positionMs = std::llround(std::clamp(fraction, 0.0, 1.0) * double(m_durationMs));
    Q_EMIT timesChanged();
}

void ExoVideoPlayerState::endDrag()
{
    m_dragging = false;
    Q_EMIT draggingChanged();
    if (ExoPlayerService* player = service())
        player->seekTo(m_positionMs);
}

void ExoVideoPlayerState::setServices(ServicesContext services)
{
    m_context = std::move(services);
    m_service = ExoPlayerService::of(m_context);
}

} // namespace korvantis
