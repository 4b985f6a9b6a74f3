#pragma once

#include <functional>
#include <memory>

class QMediaPlayer;
class QObject;
class QThread;

namespace korvantis {

// The thread the video players live in. Qt 6.4 builds and relinks a GStreamer pipeline
// synchronously: taking a sink off a player blocks its thread for about 300 ms, which on the
// window's thread is a frozen window on every swipe. A player made here is driven only from
// here (its bus messages come to the thread that made it); the sink it draws into is made on
// the window's thread, which GStreamer's video renderer needs to start.
// Started on first use; stopped as the application object goes, after deleting what
// `mediaThreadKeeper()` still holds.
QThread* mediaThread();
// Whether the media thread runs (without starting it): false once the application object went.
bool mediaThreadRunning();
// An object living in the media thread, for queued calls into it and as the parent of objects
// that must outlive their owner there (retired players).
QObject* mediaThreadKeeper();
// Runs `work` in the media thread, after the calls posted before it.
void runInMediaThread(std::function<void()> work);

// Run in the media thread: hands over a player made there, or none. Posted after the work that
// makes the player, it finds it made.
using PlayerClaim = std::function<std::unique_ptr<QMediaPlayer>()>;

} // namespace korvantis
