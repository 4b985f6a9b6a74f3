// Memory and threads given back by the media pages: opens and closes a page that plays a video
// --rounds times (50 by default), each time until the video plays, and compares the resident
// memory and thread count after the first round with those after the last, each taken once the
// retired players are gone (--settle seconds after the close). Pages: the chat's media viewer
// and a drop's video. Goal: the last round is within 20 MB and 2 threads of the first (in the
// sanitizer build the heap in use is compared, its resident memory being the allocator's
// quarantine and caches). Exits 1 when a goal is missed. Runs offscreen without a backend, the file
// played from disk.
//   korvantis-viewer-memory-bench [--file PATH] [--rounds N] [--settle S]

#include "features/moments/exo_video_player.h"
#include "media_bench.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QFile>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQuickItem>
#include <QRegularExpression>
#include <cstdio>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its header is not installed with the compiler here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// A field of /proc/self/status as a number (VmRSS in kB, Threads).
long statusField(const QString& name)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(u"^"_s + name + u":\\s+(\\d+)"_s,
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

QMediaPlayer* playerBelow(QQuickItem* item)
{
    if (!item)
        return nullptr;
    if (auto* player = item->findChild<QMediaPlayer*>(QString(), Qt::FindDirectChildrenOnly))
        return player;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        if (QMediaPlayer* player = playerBelow(child))
            return player;
    return nullptr;
}

// Whether the page shown by the loader plays its video.
bool plays(QQuickItem* page)
{
    if (!page)
        return false;
    if (auto* state = page->property("playerState").value<ExoVideoPlayerState*>())
        return state->playing();
    const QMediaPlayer* player = playerBelow(page);
    return player && player->playbackState() == QMediaPlayer::PlayingState;
}

// Bytes the heap holds for live objects: what the sanitizer's allocator counts in its build
// (whose resident memory says little: it keeps what is freed), else malloc's own figure.
double heapInUseMb()
{
#if defined(__SANITIZE_ADDRESS__)
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
#endif
}

struct Sample
{
    long rssKb = 0;
    long threads = 0;
    double heapMb = 0;
};

Sample settleAndSample(int settleS)
{
    bench::spinFor(settleS * 1000);
    return {statusField(u"VmRSS"_s), statusField(u"Threads"_s), heapInUseMb()};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bench::MediaOptions options = bench::parseMediaOptions(
        app, {{u"rounds"_s, u"Rounds of opening and closing."_s, 50, 2},
              {u"settle"_s, u"Seconds after a close before sampling."_s, 5, 0}});
    const int rounds = options.count(u"rounds"_s);
    const int settle = options.count(u"settle"_s);
    const QByteArray url = QUrl::fromLocalFile(options.file).toString().toUtf8();

    test::TestApplication context;
    const QList<std::pair<const char*, QByteArray>> pages{
        {"chat viewer", "ChatMediaViewerScreen { urls: ['" + url + "'] }"},
        {"drop video", "ExoVideoPlayer { services: sceneServices; url: '" + url + "' }"}};
    bool met = true;
    for (const auto& [name, page] : pages) {
        test::QmlScene scene("Loader { anchors.fill: parent; active: false\n"
                             "  sourceComponent: Component { " +
                                 page + " } }",
                             {1280, 720});
        QQuickItem* loader = scene.root();
        if (!loader) {
            std::fprintf(stderr, "%s\n", qPrintable(scene.warnings().join(u'\n')));
            return 2;
        }
        Sample first;
        int played = 0;
        for (int round = 1; round <= rounds; ++round) {
            loader->setProperty("active", true);
            played +=
                bench::spinUntil(
                    [&] { return plays(loader->property("item").value<QQuickItem*>()); }, 10000)
                    ? 1
                    : 0;
            bench::spinFor(300);
            loader->setProperty("active", false);
            bench::spinFor(100);
            if (round == 1)
                first = settleAndSample(settle);
        }
        const Sample last = settleAndSample(settle);
        // The resident memory says little under the sanitizer: there the heap in use decides.
#if defined(__SANITIZE_ADDRESS__)
        const double growthMb = last.heapMb - first.heapMb;
#else
        const double growthMb = double(last.rssKb - first.rssKb) / 1024.0;
#endif
        const bool pageMet =
            played == rounds && growthMb <= 20.0 && last.threads <= first.threads + 2;
        met = met && pageMet;
        std::printf("%-11s played %d/%d; after round 1: %.1f MB resident, %.1f MB heap, %ld "
                    "threads; after round %d: %.1f MB, %.1f MB, %ld threads; growth %.1f MB: "
                    "goal %s\n",
                    name, played, rounds, double(first.rssKb) / 1024.0, first.heapMb, first.threads,
                    rounds, double(last.rssKb) / 1024.0, last.heapMb, last.threads, growthMb,
                    pageMet ? "met" : "missed");
    }
    return met ? 0 : 1;
}
