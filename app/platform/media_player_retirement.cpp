#include "platform/media_player_retirement.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTimer>

namespace korvantis {

namespace {
constexpr int RetireDelayMs = 3000;
}

void retireMediaPlayer(std::unique_ptr<QMediaPlayer> player)
{
    if (!player)
        return;
    player->disconnect();
    // Paused, not stopped: stopping seeks back to the start, which asks the source again.
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
    player->setAudioOutput(nullptr);
    // A sink given directly is not dropped by setVideoOutput(nullptr).
    player->setVideoOutput(nullptr);
    player->setVideoSink(nullptr);
    QMediaPlayer* retired = player.release();
    retired->setParent(QCoreApplication::instance());
    QTimer::singleShot(RetireDelayMs, retired, &QObject::deleteLater);
}

} // namespace korvantis
