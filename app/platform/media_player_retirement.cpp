#include "platform/media_player_retirement.h"

#include "platform/media_thread.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>

namespace korvantis {

namespace {
constexpr int RetireDelayMs = 3000;
}

void retireMediaPlayer(std::unique_ptr<QMediaPlayer> player)
{
    if (!player)
        return;
    if (player->thread() != QThread::currentThread()) {
        QMediaPlayer* elsewhere = player.release();
        QMetaObject::invokeMethod(
            elsewhere, [elsewhere] { retireMediaPlayer(std::unique_ptr<QMediaPlayer>(elsewhere)); },
            Qt::QueuedConnection);
        return;
    }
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
    // Players are made on the window's thread or in the media thread.
    QObject* keeper = QCoreApplication::instance();
    if (retired->thread() != keeper->thread())
        keeper = mediaThreadKeeper();
    retired->setParent(keeper);
    QTimer::singleShot(RetireDelayMs, retired, &QObject::deleteLater);
}

} // namespace korvantis
