// Idle cost of the program at rest, beside the floor of this stack (a bare Qt Quick window of
// 21 controls, korvantis-idle-floor) measured in the same run. For each screen and renderer it
// starts a process, lets it settle for --warmup seconds, then reports the CPU it used over
// --seconds (percent of one core, from /proc/<pid>/stat) and its resident memory at the end.
//  - floor:            korvantis-idle-floor
//  - login:            the real program as main() starts it; it rests on the sign-in screen
//  - login_wide, home, home_wide, chat, moment, inbox, minichat, profile: this executable with
//                      --screen NAME: the program, the screen replacing the route stack once the
//                      splash has handed over, in a narrow (390 x 844) or wide (1400 x 900)
//                      window; the chat, inbox and mini chat of the ids in --community and
//                      --profile and the demo drop's picture (the local backend's demo rows
//                      when it runs); the profile is the demo's second person's
//  - chat_narrow, chat_history, chat_typing, moment_locked, earnings_narrow, settlement_narrow,
//    sheet_field:      the same, then steps taken on the screen as someone would: the chat in a
//                      narrow window with its drop cards; the wide chat with someone typing in it
//                      (the typing strip's dots move all along); the wide chat scrolled up to its
//                      oldest messages (older pages load on the way); the viewer on a locked drop;
//                      the earnings page of the narrow home; the settlement reports over it; the
//                      community search sheet with its field focused
//  - home_ring, settings_ring, sheet_ring: a control given the keys as by Tab, so that the focus
//                      ring shows on it at rest: the narrow home's menu button, Settings' "Add bio"
//                      tile, a switch in the channel controls sheet over community settings. Goal:
//                      under 2 % of a core, as the same screens without the ring
//  - login_minimised,
//    home_minimised:   --screen login|home --minimised: the same, with the window minimised once
//                      settled (nothing on screen can move)
// Showing the screen and each step come with a pointer move, as when someone uses it; the default
// warm-up then leaves the screen 5 s untouched, so the 10 s measured span the program's rest
// delay (when decorative loops stop), as the screen costs someone who has just stopped using it.
// Renderers: software (QT_QUICK_BACKEND=software) and gl (the OpenGL RHI, llvmpipe on a machine
// without a GPU); --renderer NAME measures one. Every process gets its own HOME, TMPDIR
// and runtime directory, so a running program does not take its links. Without DISPLAY the
// processes run offscreen; the minimised runs always do (a window can only be minimised on a
// display with a window manager). --only NAME[,NAME...] measures those screens.

#include "application.h"
#include "bench_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A step taken once the screen is shown: `expression` evaluated on the object named `object`.
struct Step
{
    QString object;
    QString expression;
};

struct Screen
{
    QString page; // below qrc:/qt/qml/Korvantis/, empty for the sign-in screen main() shows
    QString properties;
    bool wide = false;
    QList<Step> steps = {}; // taken 1.5 s apart, from 3 s after the screen is shown
};

// The demo drop's picture on the backend the program's .env names; empty without one (the
// viewer then rests on its loading page).
QString demoPicture()
{
    QFile env(korvantis::Application::defaultEnvFilePath());
    if (!env.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : env.readAll().split('\n')) {
        if (line.startsWith("SUPABASE_URL=")) {
            return QString::fromUtf8(line.mid(13).trimmed()) +
                   u"/storage/v1/object/public/attachments/demo/moments/aurora.jpg"_s;
        }
    }
    return {};
}

// The demo's second person, the other side of the mini chat.
constexpr char Peer[] = "d0000000-0000-4000-8000-000000000002";

std::optional<Screen> screenNamed(const QString& name, const QString& community,
                                  const QString& profile)
{
    const QString home = u"features/home/HomeShell.qml"_s;
    const QString homeProperties = u"{ profileId: \"%1\" }"_s.arg(profile);
    if (name == u"login"_s)
        return Screen{};
    if (name == u"login_wide"_s)
        return Screen{{}, {}, true};
    if (name == u"home"_s)
        return Screen{home, homeProperties};
    if (name == u"home_wide"_s)
        return Screen{home, homeProperties, true};
    const QString chat = u"features/chat/screen/CommunityMessagesScreen.qml"_s;
    const QString chatProperties =
        u"{ communityId: \"%1\", profileId: \"%2\" }"_s.arg(community, profile);
    if (name == u"chat"_s)
        return Screen{chat, chatProperties, true};
    if (name == u"chat_narrow"_s)
        return Screen{chat, chatProperties};
    if (name == u"chat_typing"_s) {
        // Someone types for as long as it is measured: the strip's dots keep moving.
        const Step typing{u"typingStrip"_s,
                          u"typing = { typingUserIds: [\"p2\"], avatars: [{ avatar: \"\" }], "
                          u"sentence: \"Ava is typing...\" }"_s};
        return Screen{chat, chatProperties, true, {typing}};
    }
    if (name == u"chat_history"_s) {
        const Step top{u"messageList"_s, u"positionViewAtBeginning()"_s};
        return Screen{chat, chatProperties, true, {top, top, top, top, top}};
    }
    if (name == u"moment_locked"_s) {
        // The demo picture's drop, locked as a drop past its free views is.
        return Screen{
            u"features/moments/MomentWatchScreen.qml"_s,
            u"{ chatRow: { moment_id: \"moment-demo-picture\", message_type: \"moment\", "
            u"media_url: \"%1\" }, senderName: \"ava\", viewerProfileId: \"%2\" }"_s.arg(
                demoPicture(), profile),
            false,
            {{u"momentWatchScreen"_s, u"controller.setUnlockState(current.key, true)"_s}}};
    }
    const Step earnings{u"pager"_s, u"currentIndex = 1"_s};
    if (name == u"earnings_narrow"_s)
        return Screen{home, homeProperties, false, {earnings}};
    if (name == u"settlement_narrow"_s)
        return Screen{
            home, homeProperties, false, {earnings, {u"earningsPage"_s, u"openReports()"_s}}};
    if (name == u"sheet_field"_s) {
        return Screen{u"features/management/CommunitySettingsScreen.qml"_s,
                      chatProperties,
                      false,
                      {{u"communitySearchSheet"_s, u"openFresh()"_s}}};
    }
    // The ring drawn as Tab brings the keys to a control (KeyboardReach shows it for that reason).
    const auto ringOn = [](const QString& control) {
        return Step{control, u"forceActiveFocus(Qt.TabFocusReason)"_s};
    };
    if (name == u"home_ring"_s)
        return Screen{home, homeProperties, false, {ringOn(u"menuButton"_s)}};
    if (name == u"settings_ring"_s) {
        return Screen{u"features/profiles/SettingsScreen.qml"_s,
                      u"{ account: { profile_id: \"%1\" } }"_s.arg(profile),
                      false,
                      {ringOn(u"addBioTile"_s)}};
    }
    if (name == u"sheet_ring"_s) {
        return Screen{u"features/management/CommunitySettingsScreen.qml"_s,
                      chatProperties,
                      false,
                      {{u"channelControlsSheet"_s, u"open()"_s},
                       ringOn(u"controlSwitch_only_admins_can_send"_s)}};
    }
    if (name == u"moment"_s) {
        return Screen{u"features/moments/MomentWatchScreen.qml"_s,
                      u"{ mediaUrl: \"%1\", senderName: \"ava\" }"_s.arg(demoPicture())};
    }
    if (name == u"profile"_s) {
        return Screen{
            u"features/profiles/OtherUsersProfileScreen.qml"_s,
            u"{ userId: \"%1\", currentProfileId: \"%2\" }"_s.arg(QLatin1String(Peer), profile)};
    }
    if (name == u"inbox"_s)
        return Screen{u"features/inbox/InboxScreen.qml"_s, homeProperties};
    if (name == u"minichat"_s) {
        return Screen{
            u"features/minichat/MiniChatScreen.qml"_s,
            u"{ otherUserId: \"%1\", profileId: \"%2\" }"_s.arg(QLatin1String(Peer), profile)};
    }
    return std::nullopt;
}

// When step `i` is taken: the first 3 s after the screen is shown, the others 1.5 s apart.
std::chrono::milliseconds stepAt(qsizetype i)
{
    return std::chrono::milliseconds(5000 + 1500 * i);
}

// Seconds from start until the screen has been left alone for 5 s.
int defaultWarmup(const std::optional<Screen>& screen)
{
    using std::chrono::ceil;
    using std::chrono::seconds;
    const seconds lastTouched = !screen || screen->steps.isEmpty()
                                    ? seconds(2)
                                    : ceil<seconds>(stepAt(screen->steps.size() - 1));
    return int((lastTouched + seconds(5)).count());
}

// A pointer move over the window, as someone who has just used the screen leaves it: the
// program's rest delay counts from here.
void touch(korvantis::Application& application)
{
    QQuickWindow* window = application.rootWindow();
    const QPointF centre(window->width() / 2.0, window->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, centre, window->mapToGlobal(centre), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

// The object named `name` in the window: among its objects, else among its items (a repeated
// delegate is an item of the window without being one of its objects).
QObject* named(QQuickWindow* window, const QString& name)
{
    if (auto* object = window->findChild<QObject*>(name))
        return object;
    QList<QQuickItem*> items{window->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        if (item->objectName() == name)
            return item;
        items.append(item->childItems());
    }
    return nullptr;
}

void take(korvantis::Application& application, const Step& step)
{
    touch(application);
    QObject* target = named(application.rootWindow(), step.object);
    if (!target) {
        std::fprintf(stderr, "idle: no %s on the screen\n", qPrintable(step.object));
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    QQmlExpression expression(qmlContext(target), target, step.expression);
    expression.evaluate();
    if (expression.hasError()) {
        std::fprintf(stderr, "idle: %s\n", qPrintable(expression.error().toString()));
        QCoreApplication::exit(EXIT_FAILURE);
    }
}

// The child: the program as main() starts it; the screen then replaces the whole route stack
// once the splash has handed over. --minimised minimises the window after 3 s.
int runScreen(int argc, char* argv[], const Screen& screen, bool minimised)
{
    QGuiApplication app(argc, argv);
    korvantis::Application::prepareUiRuntime();
    korvantis::Application application(korvantis::Application::defaultEnvFilePath(),
                                       korvantis::Platform::desktop());
    if (!application.start())
        return EXIT_FAILURE;
    const QSize size = screen.wide ? QSize(1400, 900) : QSize(390, 844);
    application.rootWindow()->resize(size);
    if (!screen.page.isEmpty()) {
        QTimer::singleShot(std::chrono::seconds(2), &app, [&application, screen] {
            auto* routes = application.rootWindow()->findChild<QQuickItem*>(u"routes"_s);
            if (!routes) {
                std::fprintf(stderr, "idle: no route stack\n");
                QCoreApplication::exit(EXIT_FAILURE);
                return;
            }
            QQmlExpression replace(qmlContext(routes), routes,
                                   u"replace(null, \"qrc:/qt/qml/Korvantis/%1\", "
                                   u"Object.assign({ services: window.services }, %2), "
                                   u"StackView.Immediate)"_s.arg(screen.page, screen.properties));
            touch(application);
            replace.evaluate();
            if (replace.hasError()) {
                std::fprintf(stderr, "idle: %s\n", qPrintable(replace.error().toString()));
                QCoreApplication::exit(EXIT_FAILURE);
            }
        });
    }
    for (qsizetype i = 0; i < screen.steps.size(); ++i) {
        QTimer::singleShot(stepAt(i), &app,
                           [&application, step = screen.steps.at(i)] { take(application, step); });
    }
    if (minimised) {
        QTimer::singleShot(std::chrono::seconds(3), &app,
                           [&application] { application.rootWindow()->showMinimized(); });
    }
    return QGuiApplication::exec();
}

struct ProcessSample
{
    qint64 cpuTicks = 0; // user + system
    qint64 rssKiB = 0;
};

std::optional<ProcessSample> sample(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray statLine = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = statLine.mid(statLine.lastIndexOf(')') + 2).split(' ');
    constexpr int UserTimeField = 11; // fields 14 and 15 of the whole line
    if (fields.size() <= UserTimeField + 1)
        return std::nullopt;
    ProcessSample result;
    result.cpuTicks =
        fields.at(UserTimeField).toLongLong() + fields.at(UserTimeField + 1).toLongLong();
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            result.rssKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return result;
}

struct Options
{
    int seconds = 10;
    int warmup = -1; // seconds; by default 5 after the screen is shown or its last step taken
    QString client = QStringLiteral(KORVANTIS_CLIENT_PATH);
    QString community = u"c0000000-0000-4000-8000-000000000001"_s;
    QString profile = u"d0000000-0000-4000-8000-000000000001"_s;
    QString only;
    QString renderer;
};

bool measure(const QString& screen, const QString& renderer, const QString& program,
             const QStringList& arguments, const Options& options)
{
    const int warmup = options.warmup >= 0
                           ? options.warmup
                           : defaultWarmup(screenNamed(screen, options.community, options.profile));
    const bool minimised = arguments.contains(u"--minimised"_s);
    QTemporaryDir home;
    QProcessEnvironment env = benchEnvironment(home.path(), renderer);
    if (minimised)
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "idle: cannot start %s\n", qPrintable(program));
        return false;
    }
    const qint64 pid = process.processId();
    QThread::sleep(warmup);
    const std::optional<ProcessSample> before = sample(pid);
    const auto started = std::chrono::steady_clock::now();
    QThread::sleep(options.seconds);
    const std::optional<ProcessSample> after = sample(pid);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const bool alive = process.state() == QProcess::Running && before && after;
    process.kill();
    process.waitForFinished();
    if (!alive) {
        std::fprintf(stderr, "idle: %s (%s) ended before it was measured\n", qPrintable(screen),
                     qPrintable(renderer));
        return false;
    }
    const double cpuSeconds = double(after->cpuTicks - before->cpuTicks) / sysconf(_SC_CLK_TCK);
    std::printf("idle.%s.%s.cpu_percent %.1f\n", qPrintable(screen), qPrintable(renderer),
                100.0 * cpuSeconds / elapsed.count());
    std::printf("idle.%s.%s.rss_kib %lld\n", qPrintable(screen), qPrintable(renderer),
                after->rssKiB);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    bool minimised = false;
    QString community = Options().community;
    QString profile = Options().profile;
    QString screen;
    for (int i = 1; i < argc; ++i) {
        minimised |= qstrcmp(argv[i], "--minimised") == 0;
        if (i + 1 >= argc)
            continue;
        if (qstrcmp(argv[i], "--screen") == 0)
            screen = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--community") == 0)
            community = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--profile") == 0)
            profile = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!screen.isEmpty()) {
        const std::optional<Screen> known = screenNamed(screen, community, profile);
        if (!known) {
            std::fprintf(stderr, "idle: no screen %s\n", qPrintable(screen));
            return EXIT_FAILURE;
        }
        return runScreen(argc, argv, *known, minimised);
    }

    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == u"--seconds"_s)
            options.seconds = args.at(i + 1).toInt();
        else if (args.at(i) == u"--warmup"_s)
            options.warmup = args.at(i + 1).toInt();
        else if (args.at(i) == u"--client"_s)
            options.client = args.at(i + 1);
        else if (args.at(i) == u"--community"_s)
            options.community = args.at(i + 1);
        else if (args.at(i) == u"--profile"_s)
            options.profile = args.at(i + 1);
        else if (args.at(i) == u"--only"_s)
            options.only = args.at(i + 1);
        else if (args.at(i) == u"--renderer"_s)
            options.renderer = args.at(i + 1);
    }
    std::printf("idle.seconds %d\n", options.seconds);
    if (options.warmup >= 0)
        std::printf("idle.warmup %d\n", options.warmup);

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList ids{u"--community"_s, options.community, u"--profile"_s, options.profile};
    bool ok = true;
    for (const QString& renderer : {u"software"_s, u"gl"_s}) {
        if (!options.renderer.isEmpty() && options.renderer != renderer)
            continue;
        const auto run = [&](const QString& name, const QString& program,
                             const QStringList& arguments) {
            if (options.only.isEmpty() || options.only.split(u',').contains(name))
                ok &= measure(name, renderer, program, arguments, options);
        };
        run(u"floor"_s, QStringLiteral(KORVANTIS_FLOOR_PATH), {});
        run(u"login"_s, options.client, {});
        for (const QString& screen :
             {u"login_wide"_s, u"home"_s, u"home_wide"_s, u"chat"_s, u"chat_narrow"_s,
              u"chat_history"_s, u"chat_typing"_s, u"moment"_s, u"moment_locked"_s, u"inbox"_s,
              u"minichat"_s, u"profile"_s, u"earnings_narrow"_s, u"settlement_narrow"_s,
              u"sheet_field"_s, u"home_ring"_s, u"settings_ring"_s, u"sheet_ring"_s})
            run(screen, self, QStringList{u"--screen"_s, screen} + ids);
        run(u"login_minimised"_s, self, {u"--screen"_s, u"login"_s, u"--minimised"_s});
        run(u"home_minimised"_s, self,
            QStringList{u"--screen"_s, u"home"_s, u"--minimised"_s} + ids);
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
