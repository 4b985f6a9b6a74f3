#include "platform/media_player_retirement.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace korvantis {

namespace {
constexpr int RetireDelayMs = 3000;

// The media is unloaded before the player goes: Qt 6.4's GStreamer player deleted with its
// decoder still in place is called back by the decoder's pad removal after its own destructor
// has run (a crash seen in about one run in ten of the release main road). Unloaded, the decoder
// leaves while the player is whole.
void unloadAndDelete(QMediaPlayer* player)
{
    player->setSource(QUrl());
    player->deleteLater();
}
} // namespace

void retireMediaPlayer(std::unique_ptr<QMediaPlayer> player)
{
    if (!player)
        return;
    player->disconnect();
    // Paused, not stopped: stopping seeks back to the start, which asks the source again.
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
    // An output of its own (its child) goes with it. Taking an output off a paused pipeline
    // with sound blocks the window for a few hundred milliseconds: only one that belongs to
    // someone else, and may be destroyed before the player, is taken off.
    if (QAudioOutput* audio = player->audioOutput(); audio && audio->parent() != player.get())
        player->setAudioOutput(nullptr);
    // A sink given directly is not dropped by setVideoOutput(nullptr).
    player->setVideoOutput(nullptr);
    player->setVideoSink(nullptr);
    QMediaPlayer* retired = player.release();
    retired->setParent(QCoreApplication::instance());
    QTimer::singleShot(RetireDelayMs, retired, [retired] { unloadAndDelete(retired); });
    // Players still waiting when the program ends go with the application object.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, retired,
                     [retired] { retired->setSource(QUrl()); });
}

} // namespace korvantis
