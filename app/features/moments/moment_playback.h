#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

namespace korvantis::moment {

// What plays while the viewer shows an entry: the entry's progress (15 s for pictures, audio
// and other media; a video's is 8 s and held at 0) and whether the current video may play. The
// page's video view plays it through the one shared player, so nothing plays hidden beside it.
class MomentPlayback : public QObject
{
    Q_OBJECT

public:
    enum class Media { None, Video, Audio, Other };
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    static constexpr qint64 ProgressMs = 15000;
    static constexpr qint64 VideoProgressMs = 8000;

    explicit MomentPlayback(Clock clock = {}, QObject* parent = nullptr);

    // A new current entry: the progress restarts from 0 unless it must wait, is paused or
    // locked.
    void load(Media media, bool waitingForState, bool locked);
    void setPaused(bool paused);
    // Everything stops (the screen closes).
    void stop();

    bool paused() const { return m_paused; }
    // The current video may play now.
    bool videoShouldPlay() const;
    qint64 durationMs() const { return m_media == Media::Video ? VideoProgressMs : ProgressMs; }
    // 0..1; a video's stays 0.
    double progress() const;

Q_SIGNALS:
    void stateChanged();
    void progressChanged();

private:
    qint64 now() const;
    void sync();
    void runProgress();
    void holdProgress();

    Clock m_clock;
    QTimer m_tick;
    Media m_media = Media::None;
    bool m_paused = false;
    bool m_locked = false;
    bool m_waiting = false;
    qint64 m_elapsedMs = 0;     // progress before the running stretch
    qint64 m_runningSince = -1; // clock value the running stretch began at; -1 when held
};

} // namespace korvantis::moment
