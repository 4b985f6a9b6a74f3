// Measures a community's member list: N membership rows (5,000 unless told) merged as a load
// merges them, handed to the members state, and shown in the list the "View all" sheet uses
// (the real tile), then scrolled from the top to the bottom under the software renderer.
// Reports the merge, the time to the first frame of the open list, and each scroll frame's
// time as p50, p95 and the worst, with the frames over 16 ms.
//
//   bench_members_view [--rows N] [--step PX] [--width W] [--height H]
#include "application.h"
#include "features/management/community_members_state.h"
#include "features/management/member_rules.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

const QByteArray ListScene = R"(
import QtQuick
import Korvantis
Rectangle {
    id: root
    property var model: null
    color: Theme.sheetBackground
    MemberListView {
        objectName: "list"
        anchors.fill: parent
        anchors.margins: 8
        model: root.model
    }
}
)";

QString memberId(int n)
{
    return u"e0000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

QVariantList membershipRows(int count)
{
    QVariantList rows;
    rows.reserve(count);
    for (int n = 0; n < count; ++n) {
        const QString id = memberId(n);
        rows.append(QVariantMap{
            {u"id"_s, QString(u"m-"_s + id)},
            {u"community_id"_s, u"c-1"_s},
            {u"user_id"_s, id},
            {u"role"_s, n % 50 == 0 ? u"admin"_s : u"member"_s},
            {u"status"_s, u"active"_s},
            {u"muted"_s, n % 7 == 0},
            {u"nickname"_s, n % 5 == 0 ? u"nick %1"_s.arg(n) : QVariant()},
            {u"profiles"_s, n % 97 == 0
                                ? QVariant()
                                : QVariant(QVariantMap{{u"id"_s, id},
                                                       {u"username"_s, u"member_%1"_s.arg(n)},
                                                       {u"profile_url"_s, QVariant()},
                                                       {u"avatar_url"_s, QVariant()}})},
        });
    }
    return rows;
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
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"rows"_s, u"Members."_s, u"n"_s, u"5000"_s});
    parser.addOption({u"step"_s, u"Pixels scrolled per frame."_s, u"px"_s, u"120"_s});
    parser.addOption({u"width"_s, u"Window width."_s, u"px"_s, u"390"_s});
    parser.addOption({u"height"_s, u"Window height."_s, u"px"_s, u"760"_s});
    parser.process(app);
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

    const QVariantList rows = membershipRows(rowCount);
    QElapsedTimer timer;
    timer.start();
    QSet<QString> partners;
    for (int n = 0; n < rowCount; n += 13)
        partners.insert(memberId(n));
    const QVariantList merged =
        members::mergeMembers(rows, u"e0000000-0000-4000-8000-999999999999"_s, {}, partners,
                              QDateTime::currentDateTimeUtc());
    const double mergeMs = timer.nsecsElapsed() / 1e6;

    CommunityMembersState state;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine);
    component.setData(ListScene, QUrl(u"qrc:/bench_members_view.qml"_s));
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
    window.show();
    auto* list = root->findChild<QQuickItem*>(u"list"_s);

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
    for (int i = 0; i < 5; ++i)
        frame();

    // Opening: the load's answer reaches the model and the list draws its first page.
    timer.start();
    state.setMembers(merged);
    root->setProperty("model", QVariant::fromValue(state.members()));
    frame();
    const double openMs = timer.nsecsElapsed() / 1e6;

    std::vector<double> frames;
    double y = list->property("contentY").toDouble();
    for (;;) {
        const double bottom = list->property("contentHeight").toDouble() +
                              list->property("originY").toDouble() - list->height();
        if (y >= bottom - 0.5)
            break;
        y = std::min(bottom, y + step);
        timer.start();
        list->setProperty("contentY", y);
        frame();
        frames.push_back(timer.nsecsElapsed() / 1e6);
        y = list->property("contentY").toDouble();
    }

    const long over =
        long(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
    std::printf("members_view.rows %d\n", rowCount);
    std::printf("members_view.merge_ms %.2f\n", mergeMs);
    std::printf("members_view.open_first_frame_ms %.2f\n", openMs);
    std::printf("members_view.frames %zu\n", frames.size());
    std::printf("members_view.frame_p50_ms %.2f\n", percentile(frames, 0.50));
    std::printf("members_view.frame_p95_ms %.2f\n", percentile(frames, 0.95));
    std::printf("members_view.frame_worst_ms %.2f\n",
                frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()));
    std::printf("members_view.frames_over_16ms %ld\n", over);
    std::printf("members_view.list_count %d\n", list->property("count").toInt());
    return 0;
}
