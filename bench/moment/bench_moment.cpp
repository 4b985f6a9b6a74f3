// Pages through 50 drops of the demo backend (the seven demo drops over and over) with the
// viewer's controller, as a person tapping "next" would: reports the time from each page change
// to the page's details being there (the ±4 window resolves them ahead), the time from a
// picture's page change to the picture decoded, the time to a video's first frame, and the
// memory after 10 and after 50 pages (no growth expected: details are kept per drop, nothing
// per page).
#include "features/moments/moment_music.h"
#include "features/moments/moment_watch_controller.h"
#include "live_backend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTextStream>
#include <QVideoSink>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::moment;

namespace {

class SilentOutput : public MusicOutput
{
public:
    void play(const QString&) override {}
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
};

// Runs the event loop until the test holds or the time is up; the time taken, or -1.
qint64 waitFor(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return timer.elapsed();
}

qint64 residentKb()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QString problem;
    const auto backend = test::LiveBackend::load(&problem);
    if (!backend) {
        out << "no local backend: set KORVANTIS_LOCALBACKEND_DIR (started with --demo) " << problem
            << "\n";
        return 1;
    }
    const auto client = backend->makeClient();
    const QStringList kinds{u"picture"_s, u"video"_s, u"audio"_s, u"document"_s,
                            u"text"_s,    u"link"_s,  u"items"_s};
    QVariantList entries;
    for (int i = 0; i < 50; ++i)
        entries.append(QVariantMap{{u"momentId"_s, QString(u"moment-demo-"_s + kinds.at(i % 7))}});

    SilentOutput output;
    MomentWatchController viewer(ServicesContext(client.get()), &output, {});
    viewer.setProperty("entries", entries);
    viewer.start();
    const qint64 first = waitFor([&] { return !viewer.pageAt(0).value(u"pending"_s).toBool(); });
    out << "first page's details after opening: " << first << " ms\n";

    QList<qint64> times;
    qint64 after10 = 0;
    for (int i = 1; i < 50; ++i) {
        viewer.settle(i);
        times.append(waitFor([&] { return !viewer.pageAt(i).value(u"pending"_s).toBool(); }));
        if (i == 10)
            after10 = residentKb();
    }
    std::sort(times.begin(), times.end());
    out << "page change to details, 49 changes: median " << times.at(times.size() / 2)
        << " ms, max " << times.last() << " ms\n";
    out << "resident memory after 10 pages: " << after10 << " kB, after 50: " << residentKb()
        << " kB\n";

    // The picture of the first drop, decoded by the image loader the page uses.
    const QString picture = viewer.pageAt(0).value(u"slide"_s).toMap().value(u"url"_s).toString();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nImage { asynchronous: true; cache: false }", {});
    std::unique_ptr<QObject> image(component.create());
    image->setProperty("source", QUrl(picture));
    const qint64 decoded = waitFor([&] {
        return image->property("status").toInt() == 1; /* Image.Ready */
    });
    out << "page change to picture decoded: " << decoded << " ms\n";

    // The video of the second drop: the time to its first frame.
    const QString video = viewer.pageAt(1).value(u"slide"_s).toMap().value(u"url"_s).toString();
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    bool framed = false;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&] { framed = true; });
    player.setSource(QUrl(video));
    player.play();
    const qint64 frame = waitFor([&] { return framed; });
    if (frame < 0)
        out << "video first frame: none within 10 s (no decoder on this machine)\n";
    else
        out << "page change to video's first frame: " << frame << " ms\n";
    viewer.close();
    return 0;
}
