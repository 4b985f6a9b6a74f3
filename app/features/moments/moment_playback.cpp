#include "moment_playback.h"

#include <QElapsedTimer>
#include <algorithm>

namespace korvantis::moment {

namespace {
QElapsedTimer& processClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}
} // namespace

MomentPlayback::MomentPlayback(Clock clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        Q_EMIT progressChanged();
        if (progress() >= 1.0) // the end: neither restarted nor left
            holdProgress();
    });
}

qint64 MomentPlayback::now() const
{
    return m_clock ? m_clock() : processClock().elapsed();
}

void MomentPlayback::load(Media media, bool waitingForState, bool locked)
{
    m_media = media;
    m_waiting = waitingForState;
    m_locked = locked;
    m_elapsedMs = 0;
    m_runningSince = -1;
    m_tick.stop();
    sync();
    Q_EMIT progressChanged();
    Q_EMIT stateChanged();
}

void MomentPlayback::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    sync();
    Q_EMIT stateChanged();
}

void MomentPlayback::stop()
{
    m_media = Media::None;
    holdProgress();
    Q_EMIT stateChanged();
}

bool MomentPlayback::videoShouldPlay() const
{
    return m_media == Media::Video && !m_paused && !m_locked && !m_waiting;
}

double MomentPlayback::progress() const
{
    if (m_media == Media::Video || m_media == Media::None)
        return 0.0;
    qint64 elapsed = m_elapsedMs;
    if (m_runningSince >= 0)
        elapsed += now() - m_runningSince;
    return std::clamp(double(elapsed) / double(durationMs()), 0.0, 1.0);
}

void MomentPlayback::sync()
{
    const bool run = m_media != Media::Video && m_media != Media::None && !m_paused && !m_locked &&
                     !m_waiting && m_elapsedMs < durationMs();
    if (run)
        runProgress();
    else
        holdProgress();
}

void MomentPlayback::runProgress()
{
    if (m_runningSince >= 0)
        return;
    m_runningSince = now();
    m_tick.start();
}

void MomentPlayback::holdProgress()
{
    if (m_runningSince >= 0) {
        m_elapsedMs = std::min(durationMs(), m_elapsedMs + (now() - m_runningSince));
        m_runningSince = -1;
    }
    m_tick.stop();
    Q_EMIT progressChanged();
}

} // namespace korvantis::moment
