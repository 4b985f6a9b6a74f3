// Main-thread time of the drop viewer's video picture against a bare Qt Quick VideoOutput.
// Each of two setups plays the same file in a 1280 x 720 window:
//  - view: the drop viewer's VideoFrameView fed by the in-process player host (a swipe is the
//          host playing the other address, which retires the player before it);
//  - bare: a QML VideoOutput fed by one QMediaPlayer (a swipe is a new source on that player).
// For --seconds of playback it reports the main thread's CPU time per frame the player
// delivered, and for --swipes swipes between the file and a copy of it the main thread's time
// in the swipe call and the longest the event loop went without turning in the half second
// after (a timer asks every 4 ms), then the longest while the players swiped away are
// destroyed (4 s), and the time from a swipe to the new video's first frame. A third setup,
// ahead, is the view whose next video was loaded before the swipe, as the drop viewer loads
// a page's neighbours (reported, no goal). Goals: per frame, the view costs the window no
// more than the bare output plus 1 ms; a swipe of the view holds the window no longer than one
// frame (17 ms) beyond the bare output's. Exits 1 when a goal is missed. The figures of a real drop
// come from a 720p file (--file); the default is the demo's clip. Under a display (xvfb-run -a) the
// OpenGL RHI is used; QT_QUICK_BACKEND=software measures the software renderer (where the bare
// VideoOutput draws nothing).
//   bench_video_frames [--file PATH] [--seconds S] [--swipes N]

#include "media_bench.h"
#include "platform/in_process_video_player.h"
#include "platform/media_thread.h"
#include "platform/native_channels.h"
#include "ui/video_frame_view.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoSink>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <qcorotask.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The longest gap between turns of the event loop over `ms`, with a timer asking every 4 ms.
double longestStallMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(4);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    bench::spinFor(ms);
    return double(longest) / 1e6;
}

struct Figures
{
    double cpuPerFrameMs = 0;
    int frames = 0;
    double swipeCallMs = 0;   // mean main-thread time of the swipe call
    double swipeStallMs = 0;  // worst loop gap after a swipe, the call included
    double retireStallMs = 0; // worst loop gap while the players swiped away are destroyed
    double firstFrameMs = 0;  // mean time from a swipe to the new video's first frame
};

// What a setup plays into and how it swipes.
struct Setup
{
    QVideoSink* sink = nullptr;
    std::function<void(const QUrl&)> play;
    // Loads the address ahead of its swipe, outside the time measured; none: not loaded ahead.
    std::function<void(const QUrl&)> prepare;
};

Figures measure(const Setup& setup, const QUrl& file, const QUrl& other, int seconds, int swipes)
{
    Figures figures;
    std::atomic<int> frames = 0;
    // After a swipe, the first frame of a video's first 200 ms is the new video's.
    QElapsedTimer sinceSwipe;
    std::atomic<qint64> firstFrameNs = -1;
    QObject::connect(
        setup.sink, &QVideoSink::videoFrameChanged, setup.sink,
        [&](const QVideoFrame& frame) {
            frames += frame.isValid() ? 1 : 0;
            if (frame.isValid() && frame.startTime() >= 0 && frame.startTime() <= 200'000 &&
                firstFrameNs < 0 && sinceSwipe.isValid())
                firstFrameNs = sinceSwipe.nsecsElapsed();
        },
        Qt::DirectConnection);
    setup.play(file);
    if (!bench::spinUntil([&] { return frames > 0; }, 15000)) {
        std::fprintf(stderr, "no frame arrived from %s\n", qPrintable(file.toString()));
        return figures;
    }
    const int framesBefore = frames;
    const double cpuBefore = threadCpuMs();
    bench::spinFor(seconds * 1000);
    figures.frames = frames - framesBefore;
    figures.cpuPerFrameMs = (threadCpuMs() - cpuBefore) / std::max(1, figures.frames);

    double callTotal = 0;
    double firstFrameTotal = 0;
    for (int i = 0; i < swipes; ++i) {
        const QUrl next = i % 2 ? file : other;
        if (setup.prepare)
            setup.prepare(next);
        firstFrameNs = -1;
        sinceSwipe.start();
        setup.play(next);
        const double callMs = double(sinceSwipe.nsecsElapsed()) / 1e6;
        callTotal += callMs;
        figures.swipeStallMs = std::max({figures.swipeStallMs, callMs, longestStallMs(500)});
        bench::spinUntil([&] { return firstFrameNs >= 0; }, 5000);
        firstFrameTotal += firstFrameNs >= 0 ? double(firstFrameNs) / 1e6 : 5000.0;
    }
    figures.swipeCallMs = callTotal / std::max(1, swipes);
    figures.firstFrameMs = firstFrameTotal / std::max(1, swipes);
    figures.retireStallMs = longestStallMs(4000);
    return figures;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-5s main-thread CPU per frame %.2f ms over %d frames; swipe call %.1f ms, "
                "longest stall after a swipe %.1f ms, while retired players go %.1f ms; "
                "first frame %.0f ms after a swipe\n",
                name, f.cpuPerFrameMs, f.frames, f.swipeCallMs, f.swipeStallMs, f.retireStallMs,
                f.firstFrameMs);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bench::MediaOptions options =
        bench::parseMediaOptions(app, {{u"seconds"_s, u"Seconds of playback measured."_s, 5, 1},
                                       {u"swipes"_s, u"Swipes measured."_s, 10, 1}});
    const int seconds = options.count(u"seconds"_s);
    const int swipes = options.count(u"swipes"_s);

    // A copy under another name, so a swipe opens another address as a drop's next video does.
    QTemporaryDir dir;
    const QString path = options.file;
    const QString copy = dir.filePath(u"other."_s + QFileInfo(path).suffix());
    if (!QFile::copy(path, copy)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
    }
    const QUrl file = QUrl::fromLocalFile(path), other = QUrl::fromLocalFile(copy);

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 720);
    window.show();

    Figures view;
    {
        auto* item = new VideoFrameView(window.contentItem()); // the window's item owns it
        item->setSize(window.size());
        InProcessVideoPlayer host;
        host.setVideoOutput(item);
        const Setup setup{item->videoSink(),
                          [&host](const QUrl& url) {
                              QCoro::waitFor(
                                  host.invokeMethod(channels::ExoPlayer, u"prepareAndPlay"_s,
                                                    QVariantMap{{u"url"_s, url.toString()}}));
                          },
                          {}};
        view = measure(setup, file, other, seconds, swipes);
        delete item;
    }

    Figures ahead;
    {
        auto* item = new VideoFrameView(window.contentItem()); // the window's item owns it
        item->setSize(window.size());
        InProcessVideoPlayer host;
        host.setVideoOutput(item);
        // As the drop viewer loads a neighbour: in the media thread, until the media is loaded.
        const auto prepare = [&host](const QUrl& url) {
            auto loaded = std::make_shared<std::atomic<bool>>(false);
            auto made = std::make_shared<QMediaPlayer*>(nullptr);
            runInMediaThread([url, loaded, made] {
                auto* player = new QMediaPlayer;
                *made = player;
                QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                                 [loaded](QMediaPlayer::MediaStatus status) {
                                     if (status == QMediaPlayer::LoadedMedia)
                                         *loaded = true;
                                 });
                player->setLoops(QMediaPlayer::Infinite);
                player->setSource(url);
            });
            bench::spinUntil([&] { return loaded->load(); }, 5000);
            host.adoptPrepared([made] { return std::unique_ptr<QMediaPlayer>(*made); });
        };
        const Setup setup{item->videoSink(),
                          [&host](const QUrl& url) {
                              QCoro::waitFor(
                                  host.invokeMethod(channels::ExoPlayer, u"prepareAndPlay"_s,
                                                    QVariantMap{{u"url"_s, url.toString()}}));
                          },
                          prepare};
        ahead = measure(setup, file, other, seconds, swipes);
        delete item;
    }

    Figures bare;
    {
        QQmlComponent component(&engine);
        component.setData("import QtMultimedia\nVideoOutput {}", {});
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 2;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        QMediaPlayer player;
        QAudioOutput audio;
        player.setAudioOutput(&audio);
        player.setVideoOutput(item.get());
        const Setup setup{player.videoSink(),
                          [&player](const QUrl& url) {
                              player.setSource(url);
                              player.play();
                          },
                          {}};
        bare = measure(setup, file, other, seconds, swipes);
        player.stop();
    }

    print("view", view);
    print("ahead", ahead);
    print("bare", bare);
    const bool framesMet = view.frames > 0 && view.cpuPerFrameMs <= bare.cpuPerFrameMs + 1.0;
    const bool swipesMet = std::max(view.swipeStallMs, view.retireStallMs) <=
                           std::max(bare.swipeStallMs, bare.retireStallMs) + 17.0;
    std::printf("goal per frame (view <= bare + 1 ms): %s\n", framesMet ? "met" : "missed");
    std::printf("goal per swipe (view <= bare + 17 ms): %s\n", swipesMet ? "met" : "missed");
    return framesMet && swipesMet ? 0 : 1;
}
