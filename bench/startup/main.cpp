// Starts the program as main() does and reports, at the first frame the root window shows:
//  - the time since the process was created (kernel start time; 10 ms resolution),
//  - the time since main() was entered (steady clock),
//  - the peak resident set size (getrusage).
// Run it offscreen for comparable numbers: QT_QPA_PLATFORM=offscreen korvantis-startup-bench

#include "application.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since the kernel created this process, from /proc (Linux only).
std::optional<double> millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray statLine = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = statLine.mid(statLine.lastIndexOf(')') + 2).split(' ');
    constexpr int StartTimeField = 19; // field 22 of the whole line
    if (fields.size() <= StartTimeField)
        return std::nullopt;
    const double startSeconds = fields.at(StartTimeField).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double uptimeSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return (uptimeSeconds - startSeconds) * 1000.0;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    const auto mainEntered = std::chrono::steady_clock::now();

    QGuiApplication app(argc, argv);
    korvantis::Application::prepareUiRuntime();
    korvantis::Application application(korvantis::Application::defaultEnvFilePath(),
                                       korvantis::Platform::desktop());
    application.setTransparentStatusBar();
    application.appStartup()->assign(application._initializeCoreServices());
    if (!application.showRootView())
        return EXIT_FAILURE;

    QQuickWindow* window = application.rootWindow();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [mainEntered] {
            const std::chrono::duration<double, std::milli> sinceMain =
                std::chrono::steady_clock::now() - mainEntered;
            const std::optional<double> sinceStart = millisecondsSinceProcessStart();
            std::printf("startup.first_frame_since_process_start_ms %.0f\n",
                        sinceStart.value_or(-1.0));
            std::printf("startup.first_frame_since_main_ms %.1f\n", sinceMain.count());
            std::printf("startup.peak_rss_kib %ld\n", peakResidentKiB());
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::SingleShotConnection);

    QTimer::singleShot(std::chrono::seconds(30), &app, [] {
        std::fprintf(stderr, "startup: no frame within 30 s\n");
        QCoreApplication::exit(EXIT_FAILURE);
    });
    return QGuiApplication::exec();
}
