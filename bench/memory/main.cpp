// Memory of the program with chats open and after they close. For each renderer it starts the
// program (this executable with --child), signs it in as the demo's first person on the wide
// home (1400 x 900), then takes the steps below, each followed by --settle seconds untouched,
// and prints the resident memory after each:
//  - home:         the home list, no chat
//  - first_chat:   one community chat open in a tab
//  - five_chats:   three community tabs (each the active tab in turn, so each chat was shown)
//                  and two mini chats over them
//  - closed:       every tab and mini chat closed; again after --rest seconds (closed_rest)
//  - rounds:       --rounds rounds of opening the five chats and closing them all, then the
//                  same settle (rounds) and rest (rounds_rest)
// Each line gives VmRSS, its anonymous and file-backed parts (/proc/self/smaps_rollup) and the
// heap's bytes in use and held free (mallinfo2), so that memory the heap keeps but does not use
// tells apart from objects still alive.
// Renderers: software (QT_QUICK_BACKEND=software) and gl (the OpenGL RHI; with
// LIBGL_ALWAYS_SOFTWARE=1 that is llvmpipe). Run under a display (xvfb-run -a) for the gl
// renderer to be the one a desktop uses; without DISPLAY the child runs offscreen. The backend is
// the one the program's environment file names (KORVANTIS_ENV_FILE), the local backend with
// demo data (scripts/localbackend up DIR --demo), signed in as the demo's first person through
// that backend's approval (DIR: --backend, else the environment file's folder).
//   korvantis-memory-bench [--settle S] [--rest S] [--rounds N] [--renderer software|gl]
//                          [--backend DIR]
// Where the memory goes: run one renderer's child under heaptrack with --exit-after STEP and
// compare the leaked figures of two steps (heaptrack_print --diff):
//   heaptrack korvantis-memory-bench --child software --exit-after five_chats [--settle S] ...

#include "application.h"
#include "bench_environment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <malloc.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr char Profile[] = "d0000000-0000-4000-8000-000000000001";
// The demo communities the first person is a member of, and the two people they have mini chats
// with.
const QStringList Communities{u"c0000000-0000-4000-8000-000000000001"_s,
                              u"c0000000-0000-4000-8000-000000000002"_s,
                              u"c0000000-0000-4000-8000-000000000003"_s};
const QStringList Peers{u"d0000000-0000-4000-8000-000000000002"_s,
                        u"d0000000-0000-4000-8000-000000000003"_s};

struct Options
{
    int settle = 10; // seconds after each step
    int rest = 60;   // seconds more after closing
    int rounds = 10;
    QString renderer;
    QString backendDir; // the local backend's directory, where the environment file is
    // The step after which the program ends at once, without its clean-up, so that a heap
    // profiler (heaptrack) counts as leaked what was alive at that step.
    QString exitAfter;
};

void wait(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 kibField(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void printMemory(const QString& renderer, const char* step)
{
    QFile status(u"/proc/self/status"_s);
    QFile rollup(u"/proc/self/smaps_rollup"_s);
    status.open(QIODevice::ReadOnly);
    rollup.open(QIODevice::ReadOnly);
    const QByteArray smaps = rollup.readAll();
    const qint64 rss = kibField(status.readAll(), "VmRSS:");
    const qint64 anonymous = kibField(smaps, "Anonymous:");
    const struct mallinfo2 heap = mallinfo2();
    std::printf("memory.%s.%s rss_kib %lld anon_kib %lld file_kib %lld heap_used_kib %zu "
                "heap_free_kib %zu\n",
                qPrintable(renderer), step, rss, anonymous, rss - anonymous, heap.uordblks / 1024,
                heap.fordblks / 1024);
    std::fflush(stdout);
}

// The program's window, with the home screen the steps act on.
class Program
{
public:
    explicit Program(korvantis::Application& application) : m_application(application) {}

    // Signs in as the demo's first person the way the mobile app approves a desktop: the
    // username on the sign-in screen, then the local backend's approval of the latest request.
    bool signIn(const QString& backendDir)
    {
        // The splash hands over to the sign-in screen once the start-up checks answer.
        QObject* login = nullptr;
        for (int attempt = 0; !login && attempt < 60; ++attempt) {
            for (QObject* object : window()->findChildren<QObject*>()) {
                if (object->metaObject()->indexOfMethod("handleUsernameLogin(QString)") >= 0)
                    login = object;
            }
            if (!login)
                wait(500ms);
        }
        if (!login)
            return fail("no sign-in screen");
        QMetaObject::invokeMethod(login, "handleUsernameLogin", Q_ARG(QString, u"ava"_s));
        for (int attempt = 0; attempt < 20; ++attempt) {
            wait(500ms);
            QProcess approve;
            approve.start(QStringLiteral(KORVANTIS_SOURCE_DIR "/scripts/localbackend"),
                          {u"approve"_s, backendDir, u"latest"_s, u"ava"_s});
            approve.waitForFinished();
            if (approve.exitCode() == 0 && approve.readAllStandardOutput().trimmed() == Profile)
                return true;
        }
        return fail("the sign-in was not approved");
    }

    bool showHome()
    {
        auto* routes = window()->findChild<QQuickItem*>(u"routes"_s);
        if (!routes)
            return fail("no route stack");
        return evaluate(routes, u"replace(null, \"qrc:/qt/qml/Korvantis/features/home/"
                                u"HomeShell.qml\", { services: window.services, profileId: "
                                u"\"%1\" }, StackView.Immediate)"_s.arg(QLatin1String(Profile)));
    }

    bool openCommunity(const QString& id)
    {
        return evaluateOnShell(u"homeState.tabs.openCommunity({ id: \"%1\" })"_s.arg(id));
    }

    bool openMiniChat(const QString& peer)
    {
        return evaluateOnShell(u"_openMiniChat({ profileId: \"%1\", otherUserId: \"%2\" })"_s.arg(
            QLatin1String(Profile), peer));
    }

    bool closeAll()
    {
        for (QObject* drawer : window()->findChildren<QObject*>(u"miniChatDrawer"_s))
            QMetaObject::invokeMethod(drawer, "close");
        for (const QString& id : Communities) {
            if (!evaluateOnShell(u"homeState.tabs.closeTab(\"%1\")"_s.arg(id)))
                return false;
        }
        return true;
    }

private:
    QQuickWindow* window() const { return m_application.rootWindow(); }

    // A pointer move over the window, as someone using it makes.
    void touch()
    {
        const QPointF centre(window()->width() / 2.0, window()->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, centre, window()->mapToGlobal(centre), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &move);
    }

    bool evaluateOnShell(const QString& code)
    {
        auto* shell = window()->findChild<QQuickItem*>(u"homeShell"_s);
        if (!shell)
            return fail("no home shell");
        return evaluate(shell, code);
    }

    bool evaluate(QObject* target, const QString& code)
    {
        touch();
        QQmlExpression expression(qmlContext(target), target, code);
        expression.evaluate();
        if (expression.hasError())
            return fail(qPrintable(expression.error().toString()));
        return true;
    }

    static bool fail(const char* why)
    {
        std::fprintf(stderr, "memory: %s\n", why);
        return false;
    }

    korvantis::Application& m_application;
};

int runChild(int argc, char* argv[], const Options& options, const QString& renderer)
{
    QGuiApplication app(argc, argv);
    korvantis::Application::prepareUiRuntime();
    korvantis::Application application(korvantis::Application::defaultEnvFilePath(),
                                       korvantis::Platform::desktop());
    if (!application.start())
        return EXIT_FAILURE;
    application.rootWindow()->resize(1400, 900);
    Program program(application);
    const auto report = [&](const char* step) {
        printMemory(renderer, step);
        if (options.exitAfter == QLatin1String(step))
            std::_Exit(EXIT_SUCCESS);
    };
    const std::chrono::seconds settle(options.settle);
    const std::chrono::seconds rest(options.rest);
    // Each chat opens 3 s after the one before, as someone opening them would, so its rows load.
    const auto openFive = [&] {
        for (const QString& id : Communities) {
            if (!program.openCommunity(id))
                return false;
            wait(3s);
        }
        for (const QString& peer : Peers) {
            if (!program.openMiniChat(peer))
                return false;
            wait(3s);
        }
        return true;
    };

    if (!program.signIn(options.backendDir))
        return EXIT_FAILURE;
    wait(2s);
    if (!program.showHome())
        return EXIT_FAILURE;
    wait(settle);
    report("home");
    if (!program.openCommunity(Communities.constFirst()))
        return EXIT_FAILURE;
    wait(settle);
    report("first_chat");
    if (!program.closeAll() || !openFive())
        return EXIT_FAILURE;
    wait(settle);
    report("five_chats");
    if (!program.closeAll())
        return EXIT_FAILURE;
    wait(settle);
    report("closed");
    wait(rest);
    report("closed_rest");
    for (int round = 0; round < options.rounds; ++round) {
        if (!openFive() || !program.closeAll())
            return EXIT_FAILURE;
        wait(2s);
    }
    wait(settle);
    report("rounds");
    wait(rest);
    report("rounds_rest");
    return EXIT_SUCCESS;
}

bool measure(const QString& renderer, const Options& options)
{
    QTemporaryDir home;
    QProcessEnvironment env = benchEnvironment(home.path(), renderer);
    // llvmpipe where there is no GPU, and also where there is one, so that figures compare.
    if (renderer != u"software"_s)
        env.insert(u"LIBGL_ALWAYS_SOFTWARE"_s, u"1"_s);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {u"--child"_s, renderer, u"--settle"_s, QString::number(options.settle),
                   u"--rest"_s, QString::number(options.rest), u"--rounds"_s,
                   QString::number(options.rounds), u"--backend"_s, options.backendDir});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "memory: the %s run failed\n", qPrintable(renderer));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    Options options;
    QString child;
    for (int i = 1; i + 1 < argc; ++i) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (qstrcmp(argv[i], "--child") == 0)
            child = value;
        else if (qstrcmp(argv[i], "--settle") == 0)
            options.settle = value.toInt();
        else if (qstrcmp(argv[i], "--rest") == 0)
            options.rest = value.toInt();
        else if (qstrcmp(argv[i], "--rounds") == 0)
            options.rounds = value.toInt();
        else if (qstrcmp(argv[i], "--renderer") == 0)
            options.renderer = value;
        else if (qstrcmp(argv[i], "--backend") == 0)
            options.backendDir = value;
        else if (qstrcmp(argv[i], "--exit-after") == 0)
            options.exitAfter = value;
    }
    if (options.backendDir.isEmpty())
        options.backendDir = QFileInfo(korvantis::Application::defaultEnvFilePath()).path();
    if (!child.isEmpty())
        return runChild(argc, argv, options, child);

    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const QString& renderer : {u"gl"_s, u"software"_s}) {
        if (options.renderer.isEmpty() || options.renderer == renderer)
            ok &= measure(renderer, options);
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
