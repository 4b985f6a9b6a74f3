// Measures the chat's view: a 10,000-row timeline of mixed kinds (texts short and long,
// replies, pictures, bundles, clips, files, audio, polls, events, locations, moment cards,
// system events, assistant answers, withdrawn messages) in the chat's real delegate inside a
// ListView, flicked from the newest row to the oldest under the software renderer. Reports
// each frame's time (the scroll step, the delegates it makes and the paint) as p50, p95 and the
// worst, the frames over 16 ms, the pictures fetched, and the peak resident memory. Pictures come
// from a local HTTP server, so their decoding and caching count. The same figures for the GUI
// thread's processor time tell the frames that worked long from those that waited (on a shared
// machine a thread can wake tens of ms late).
//
//   bench_chat_view [--rows N] [--step PX] [--width W] [--height H] [--explain]
//
// --explain prints each frame over 16 ms: where its time went (the scroll step, which makes the
// delegates, the polish and sync, the paint), the rows that came into view, whether the script
// engine collected garbage during it, and how long the GUI thread was runnable but not running
// or asleep. Every frame sleeps about 5 ms before its polish: the platform window coalesces
// update requests on a 5 ms timer. Sleep well past that, or a long wait to run, is the machine's
// scheduler (on a virtual machine, also a processor the host did not run), not the chat's work.
#include "application.h"
#include "features/chat/timeline/chat_timeline_model.h"
#include "features/chat/timeline/timeline_merge.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHttpServer>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

const QDateTime Now = QDateTime({2026, 3, 14}, {12, 0}, Qt::UTC);
const QString Me = u"d0000000-0000-4000-8000-000000000001"_s;
const QStringList Senders = {Me, u"d0000000-0000-4000-8000-000000000002"_s,
                             u"d0000000-0000-4000-8000-000000000003"_s,
                             u"d0000000-0000-4000-8000-000000000004"_s};

QString rowId(int n)
{
    return u"f0000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

// Row n of the chat, one every 30 s; its kind cycles through every bubble.
QVariantMap mixedRow(int n, const QString& storage)
{
    QVariantMap row{
        {u"id"_s, rowId(n)},
        {u"community_id"_s, u"c0000000-0000-4000-8000-000000000001"_s},
        {u"sender_id"_s, Senders.at((n / 3) % Senders.size())},
        {u"message_text"_s, u"Message %1 about the meetup on Friday"_s.arg(n)},
        {u"message_type"_s, u"text"_s},
        {u"media_url"_s, QVariant()},
        {u"file_url"_s, QVariant()},
        {u"attachment_metadata"_s, QVariant()},
        {u"is_deleted_for_everyone"_s, false},
        {u"deleted_for_user_ids"_s, QVariantList{}},
        {u"is_system_event"_s, false},
        {u"is_deleted"_s, false},
        {u"created_at"_s, Now.addSecs(-30LL * (100000 - n)).toString(Qt::ISODateWithMs)},
    };
    const QString picture = storage + u"/p%1.png"_s.arg(n % 50);
    const auto at = [&storage](const QString& name) { return QString(storage + name); };
    switch (n % 16) {
    case 1:
        row[u"message_text"_s] = QString(u"A long note. "_s.repeated(30));
        break;
    case 2:
        row[u"reply_to_message_id"_s] = rowId(n - 1);
        break;
    case 3:
        row[u"message_type"_s] = u"image"_s;
        row[u"media_url"_s] = picture;
        break;
    case 4:
        row[u"message_type"_s] = u"image"_s;
        row[u"media_url"_s] = picture;
        row[u"attachment_metadata"_s] =
            QVariantMap{{u"items"_s, QVariantList{picture, at(u"/p%1.png"_s.arg((n + 1) % 50)),
                                                  at(u"/p%1.png"_s.arg((n + 2) % 50))}}};
        break;
    case 5:
        row[u"message_type"_s] = u"video"_s;
        row[u"file_url"_s] = at(u"/clip.avi"_s);
        break;
    case 6:
        row[u"message_type"_s] = u"file"_s;
        row[u"message_text"_s] = u"notes.pdf"_s;
        row[u"file_url"_s] = at(u"/notes.pdf"_s);
        row[u"attachment_metadata"_s] =
            QVariantMap{{u"filename"_s, u"notes.pdf"_s}, {u"size"_s, 16172}};
        break;
    case 7:
        row[u"message_type"_s] = u"audio"_s;
        row[u"message_text"_s] = u"jingle.mp3"_s;
        row[u"media_url"_s] = at(u"/jingle.mp3"_s);
        break;
    case 8:
        row[u"message_type"_s] = u"poll"_s;
        row[u"message_text"_s] = QString();
        row[u"poll_question"_s] = u"Where do we meet?"_s;
        row[u"poll_options"_s] = QVariantList{u"Pier"_s, u"Rooftop"_s, u"Online"_s};
        break;
    case 9:
        row[u"message_type"_s] = u"event"_s;
        row[u"attachment_metadata"_s] = QVariantMap{{u"description"_s, u"Drinks"_s},
                                                    {u"location_text"_s, u"Pier 39"_s},
                                                    {u"latitude"_s, 53.5},
                                                    {u"longitude"_s, 9.9},
                                                    {u"start_at"_s, u"2026-03-20T18:00:00Z"_s}};
        break;
    case 10:
        row[u"message_type"_s] = u"location"_s;
        row[u"attachment_metadata"_s] = QVariantMap{{u"placeName"_s, u"Pier cafe"_s},
                                                    {u"address"_s, u"Harbour front 12"_s},
                                                    {u"latitude"_s, 53.5},
                                                    {u"longitude"_s, 9.9}};
        break;
    case 11:
        row[u"message_type"_s] = u"moment"_s;
        row[u"moment_id"_s] = u"m%1"_s.arg(n);
        row[u"thumbnail_url"_s] = picture;
        row[u"attachment_metadata"_s] = QVariantMap{{u"caption"_s, u"**Golden** hour"_s}};
        break;
    case 12:
        row[u"is_system_event"_s] = true;
        row[u"event_type"_s] = u"community_avatar_updated"_s;
        break;
    case 13:
        row[u"message_type"_s] = u"ai_text"_s;
        row[u"message_text"_s] = u"{\"text\":\"Here is a summary of today's chat.\"}"_s;
        break;
    case 14:
        row[u"is_deleted_for_everyone"_s] = true;
        break;
    default:
        break;
    }
    return row;
}

// Fifty distinct 800 x 600 pictures, served as PNG.
QByteArray pictureBytes(int n)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 230));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((n * 37 + 180) % 360, 200, 120));
    painter.drawEllipse(QPoint(400, 300), 150 + n, 150 + n);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray ListScene = R"(
import QtQuick
import Korvantis
Rectangle {
    id: root
    property var model: null
    color: "#0c0f14"
    QtObject {
        id: chat
        property string me: "d0000000-0000-4000-8000-000000000001"
        property var senders: null
        property bool selectionMode: false
    }
    ListView {
        objectName: "list"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        model: root.model
        reuseItems: true
        delegate: MessageDelegate { chat: chat }
    }
    // As the chat's list does: each kind of bubble made once as it opens.
    Item {
        visible: false
        Repeater {
            id: bubbleWarmup
            model: BubbleSamples { id: bubbleSamples }
            delegate: MessageDelegate {}
        }
        // One sample a frame apart: the chat opens no slower for them.
        Timer {
            interval: 16
            repeat: true
            running: true
            onTriggered: {
                if (!bubbleSamples.addNext()) {
                    running = false;
                    bubbleWarmup.model = null;
                }
            }
        }
    }
})";

// Garbage collections of the script engine seen so far (its allocator's log, on with --explain).
int collections = 0;
QtMessageHandler previousHandler = nullptr;

void countCollections(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && qstrncmp(context.category, "qt.qml.gc.", 10) == 0) {
        if (text == u"========== GC =========="_s)
            ++collections;
        return;
    }
    previousHandler(type, context, text);
}

// The GUI thread's processor time in ms: a frame whose wall time is far above it waited (for the
// processor, a page, a lock), it did not work.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The GUI thread's time runnable but not running (its wait in the run queue), in ms: a frame
// that waited there was the scheduler's, not the chat's.
double runQueueMs()
{
    // /proc/thread-self/schedstat: time on the processor, time waiting to run (ns), slices.
    unsigned long long onCpu = 0, waiting = 0;
    if (std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(file, "%llu %llu", &onCpu, &waiting) != 2)
            waiting = 0;
        std::fclose(file);
    }
    return waiting / 1e6;
}

// For lining a slow frame up with a profiler's samples (perf record -k CLOCK_MONOTONIC).
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(share * (values.size() - 1) + 0.5));
    return values.at(index);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("MAP_TILE_HOST", "tiles.invalid");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    Application::prepareUiRuntime();
    QCommandLineParser parser;
    parser.addOption({u"rows"_s, u"Rows in the chat."_s, u"n"_s, u"10000"_s});
    parser.addOption({u"step"_s, u"Pixels scrolled per frame."_s, u"px"_s, u"120"_s});
    parser.addOption({u"width"_s, u"Window width."_s, u"px"_s, u"420"_s});
    parser.addOption({u"height"_s, u"Window height."_s, u"px"_s, u"800"_s});
    parser.addOption({u"explain"_s, u"Print where each frame over 16 ms went."_s});
    parser.process(app);
    const bool explain = parser.isSet(u"explain"_s);
    const int rowCount = parser.value(u"rows"_s).toInt();
    const int step = parser.value(u"step"_s).toInt();

    QTemporaryDir scratch;
    Platform platform;
    platform.preferences = std::make_unique<PreferencesStore>(scratch.filePath(u"prefs.ini"_s));
    platform.secureStore = std::make_unique<MemorySecureStore>();
    platform.urlOpener = std::make_unique<DesktopUrlOpener>();
    platform.clipboard = std::make_unique<Clipboard>();
    platform.nativeChannels = std::make_unique<UnavailableNativeChannels>();
    Application application(scratch.filePath(u"missing.env"_s), std::move(platform));

    QList<QByteArray> pictures;
    for (int n = 0; n < 50; ++n)
        pictures.append(pictureBytes(n));
    QHttpServer server;
    // Each request is a picture the cache did not hold: a decode on the loader's thread and a
    // new texture on the GUI thread.
    int pictureRequests = 0;
    server.route(u"/p<arg>.png"_s, [&pictures, &pictureRequests](int n) {
        ++pictureRequests;
        return QHttpServerResponse("image/png", pictures.value(n % 50));
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    const QString storage = u"http://127.0.0.1:%1"_s.arg(port);

    QList<QVariantMap> rows;
    rows.reserve(rowCount);
    for (int n = 0; n < rowCount; ++n)
        rows.append(mixedRow(n, storage));
    const ChatClock clock{Now.toMSecsSinceEpoch(), 0};
    ChatTimelineModel model;
    model.applyEdits(replaceTimeline({}, rows, clock).edits);

    // The script engine reads its statistics switch when it is made.
    if (explain) {
        previousHandler = qInstallMessageHandler(countCollections);
        QLoggingCategory::setFilterRules(u"qt.qml.gc.allocatorStats.debug=true"_s);
    }
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    // Clips and files have no picture here; their failed loads are expected, not news.
    engine.setOutputWarningsToStandardError(false);
    QQmlComponent component(&engine);
    component.setData(ListScene, QUrl(u"qrc:/bench_chat_view.qml"_s));
    QQuickWindow window;
    window.resize(parser.value(u"width"_s).toInt(), parser.value(u"height"_s).toInt());
    std::unique_ptr<QObject> rootObject(component.create());
    auto* root = qobject_cast<QQuickItem*>(rootObject.get());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    root->setProperty("model", QVariant::fromValue(&model));
    window.show();
    auto* list = root->findChild<QQuickItem*>(u"list"_s);

    QElapsedTimer frameTimer;
    // With --explain: when each phase of the frame began, in ms from the scroll step.
    double synced = 0, rendering = 0, rendered = 0;
    if (explain) {
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [&]() { synced = frameTimer.nsecsElapsed() / 1e6; }, Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window,
            [&]() { rendering = frameTimer.nsecsElapsed() / 1e6; }, Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::afterRendering, &window,
            [&]() { rendered = frameTimer.nsecsElapsed() / 1e6; }, Qt::DirectConnection);
    }
    const int kindRole = model.roleNames().key("kind");
    // The message rows whose delegates stand in the list (in view or in its cache).
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const auto liveRows = [content, &model]() {
        QSet<int> rows;
        for (QQuickItem* item : content->childItems()) {
            // Message frames name their row (system rows and withdrawn ones do not).
            const QVariant id = item->property("messageId");
            if (item->isVisible() && id.isValid())
                rows.insert(model.indexOfId(id.toString()));
        }
        return rows;
    };
    QEventLoop frameLoop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &frameLoop, &QEventLoop::quit);
    const auto frame = [&]() {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &frameLoop, &QEventLoop::quit);
        guard.start(1000);
        window.update();
        frameLoop.exec();
    };

    // The chat's first half second, in which the list makes its bubble samples.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QElapsedTimer settling;
    settling.start();
    for (int i = 0; i < 20 || settling.elapsed() < 500; ++i)
        frame();

    std::vector<double> frames;
    std::vector<double> cpuFrames;
    const double top = list->property("originY").toDouble();
    double y = list->property("contentY").toDouble();
    while (y > top) {
        y = std::max(top, y - step);
        const int collectionsBefore = collections;
        const QSet<int> rowsBefore = explain ? liveRows() : QSet<int>();
        const double cpuBefore = threadCpuMs();
        rusage faultsBefore{};
        double runQueueBefore = 0;
        if (explain) {
            getrusage(RUSAGE_THREAD, &faultsBefore);
            runQueueBefore = runQueueMs();
        }
        frameTimer.start();
        list->setProperty("contentY", y);
        const double stepped = frameTimer.nsecsElapsed() / 1e6;
        frame();
        const double ms = frameTimer.nsecsElapsed() / 1e6;
        frames.push_back(ms);
        const double cpu = threadCpuMs() - cpuBefore;
        cpuFrames.push_back(cpu);
        if (explain && ms > 16) {
            rusage faults{};
            getrusage(RUSAGE_THREAD, &faults);
            const double runQueue = runQueueMs() - runQueueBefore;
            QList<int> made = (liveRows() - rowsBefore).values();
            std::sort(made.begin(), made.end());
            QStringList entered;
            for (int index : std::as_const(made))
                entered.append(
                    u"%1:%2"_s.arg(index).arg(model.data(model.index(index), kindRole).toString()));
            std::printf(
                "slow frame %zu at %.3f s: %.1f ms, %.1f ms on the processor (step to %.1f, polish "
                "to %.1f, sync to %.1f, paint to %.1f) gc %d, page faults %ld+%ld, "
                "switches %ld+%ld, runnable but not running %.1f ms, asleep %.1f ms (the "
                "platform's update timer asks for 5), message rows in: %s\n",
                frames.size() - 1, monotonicSeconds(), ms, cpu, stepped, synced, rendering,
                rendered, collections - collectionsBefore,
                faults.ru_minflt - faultsBefore.ru_minflt,
                faults.ru_majflt - faultsBefore.ru_majflt, faults.ru_nvcsw - faultsBefore.ru_nvcsw,
                faults.ru_nivcsw - faultsBefore.ru_nivcsw, runQueue,
                std::max(0.0, ms - cpu - runQueue), qPrintable(entered.join(u' ')));
        }
        // The list grows its estimate as it meets rows: read the top again.
        y = list->property("contentY").toDouble();
        if (y <= list->property("originY").toDouble() + 0.5)
            break;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto overCount = [](const std::vector<double>& values) {
        return long(std::count_if(values.begin(), values.end(), [](double ms) { return ms > 16; }));
    };
    const auto worst = [](const std::vector<double>& values) {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    };
    std::printf("chat_view.rows %d\n", rowCount);
    std::printf("chat_view.frames %zu\n", frames.size());
    std::printf("chat_view.frame_p50_ms %.2f\n", percentile(frames, 0.50));
    std::printf("chat_view.frame_p95_ms %.2f\n", percentile(frames, 0.95));
    std::printf("chat_view.frame_worst_ms %.2f\n", worst(frames));
    std::printf("chat_view.frames_over_16ms %ld\n", overCount(frames));
    std::printf("chat_view.frame_cpu_p95_ms %.2f\n", percentile(cpuFrames, 0.95));
    std::printf("chat_view.frame_cpu_worst_ms %.2f\n", worst(cpuFrames));
    std::printf("chat_view.frames_over_16ms_cpu %ld\n", overCount(cpuFrames));
    std::printf("chat_view.picture_requests %d\n", pictureRequests);
    std::printf("chat_view.peak_rss_mb %.1f\n", usage.ru_maxrss / 1024.0);
    if (explain)
        std::printf("chat_view.collections %d\n", collections);
    return 0;
}
