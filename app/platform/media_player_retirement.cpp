#include "platform/media_player_retirement.h"

#include "platform/media_thread.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace korvantis {

namespace {
constexpr int RetireDelayMs = 3000;

// The media is unloaded before a player goes: Qt 6.4's GStreamer player deleted with its decoder
// in place is called back by the decoder's pad removal after its own destructor has run (a crash
// seen in the release main road). Unloaded, the decoder leaves while the player is whole.
void unloadAndDelete(QMediaPlayer* player)
{
    player->setSource(QUrl());
    player->deleteLater();
}

// Holds the retired players until their time comes; those still held when the application
// object goes are unloaded before they are deleted with it.
class RetiredPlayers : public QObject
{
public:
    using QObject::QObject;
    ~RetiredPlayers() override
    {
        for (QMediaPlayer* player : findChildren<QMediaPlayer*>(Qt::FindDirectChildrenOnly))
            player->setSource(QUrl());
    }
};

QObject* retiredPlayers()
{
    static QPointer<RetiredPlayers> held;
    if (!held)
        held = new RetiredPlayers(QCoreApplication::instance());
    return held;
}
} // namespace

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
    QObject* keeper = retired->thread() == QCoreApplication::instance()->thread()
                          ? retiredPlayers()
                          : mediaThreadKeeper();
    retired->setParent(keeper);
    QTimer::singleShot(RetireDelayMs, retired, [retired] { unloadAndDelete(retired); });
}

} // namespace korvantis
