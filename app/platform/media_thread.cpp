#include "platform/media_thread.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QThread>
#include <QUrl>

namespace korvantis {

namespace {

struct MediaThread
{
    QThread* thread = nullptr;
    QObject* keeper = nullptr;
};

MediaThread& instance()
{
    static MediaThread media;
    return media;
}

void stopMediaThread()
{
    MediaThread& media = instance();
    if (!media.thread)
        return;
    QObject* keeper = std::exchange(media.keeper, nullptr);
    // Its children are players: they must go on the thread that made them, their media unloaded
    // first (Qt 6.4's player deleted with its decoder in place is called back after it is gone).
    QMetaObject::invokeMethod(
        keeper,
        [keeper] {
            for (QMediaPlayer* player : keeper->findChildren<QMediaPlayer*>())
                player->setSource(QUrl());
            delete keeper;
        },
        Qt::BlockingQueuedConnection);
    media.thread->quit();
    media.thread->wait();
    delete std::exchange(media.thread, nullptr);
}

MediaThread& started()
{
    MediaThread& media = instance();
    if (!media.thread) {
        media.thread = new QThread;
        media.thread->setObjectName(QStringLiteral("media"));
        media.keeper = new QObject;
        media.keeper->moveToThread(media.thread);
        media.thread->start();
        qAddPostRoutine(stopMediaThread);
    }
    return media;
}

} // namespace

QThread* mediaThread()
{
    return started().thread;
}

bool mediaThreadRunning()
{
    const MediaThread& media = instance();
    return media.thread && media.thread->isRunning();
}

QObject* mediaThreadKeeper()
{
    return started().keeper;
}

void runInMediaThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(mediaThreadKeeper(), std::move(work), Qt::QueuedConnection);
}

} // namespace korvantis
