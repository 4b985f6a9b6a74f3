#pragma once

#include <memory>

class QMediaPlayer;

namespace korvantis {

// Lets go of a player that may still be reading from the network. GStreamer's HTTP source
// (libsoup 3) can crash in its own session thread when its pipeline is torn down while a
// request is in flight, as happens when a drop is closed just after it started playing. The
// player is paused at once, cut off from its outputs and its owner's signals, and destroyed a
// few seconds later, when that thread is done with the stream, its media unloaded first. Until
// then an object of the application's owns it (the media thread's keeper for a player made
// there). A player of another thread is retired in its own thread. An audio output that is the
// player's child stays on it until then: taking it off would block the window.
void retireMediaPlayer(std::unique_ptr<QMediaPlayer> player);

} // namespace korvantis
