// The floor of the idle and start-up benchmarks: a bare Qt Quick window of 21 controls in the
// Basic style, nothing moving and no focus (a focused field would blink its cursor). With
// --first-frame it prints what korvantis-startup-bench prints (time from main() to the first
// frame, peak resident memory by then) and quits.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr char FloorQml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    width: 1200
    height: 800
    visible: true
    title: "floor"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        Label { text: "Sign in" ; font.pixelSize: 28 }
        Label { text: "Choose an account or add one" }
        TextField { placeholderText: "Username"; Layout.fillWidth: true }
        TextField { placeholderText: "E-mail"; Layout.fillWidth: true }
        CheckBox { text: "Remember me" }
        Switch { text: "Dark theme" }
        RadioButton { text: "One"; checked: true }
        RadioButton { text: "Two" }
        Slider { value: 0.4; Layout.fillWidth: true }
        ProgressBar { value: 0.6; Layout.fillWidth: true }
        ComboBox { model: ["First", "Second"] }
        SpinBox { value: 3 }
        RowLayout {
            Button { text: "Continue" }
            Button { text: "Cancel"; flat: true }
            RoundButton { text: "+" }
            ToolButton { text: "?" }
        }
        Dial { value: 0.3 }
        Frame { Label { text: "A frame" } }
        Label { text: "Version 1.0" }
        Item { Layout.fillHeight: true }
    }
}
)";

} // namespace

int main(int argc, char* argv[])
{
    const auto mainEntered = std::chrono::steady_clock::now();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(FloorQml));
    if (engine.rootObjects().isEmpty())
        return EXIT_FAILURE;
    if (app.arguments().contains(QStringLiteral("--first-frame"))) {
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [mainEntered] {
                const std::chrono::duration<double, std::milli> sinceMain =
                    std::chrono::steady_clock::now() - mainEntered;
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("floor.first_frame_since_main_ms %.1f\n", sinceMain.count());
                std::printf("floor.peak_rss_kib %ld\n", usage.ru_maxrss);
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::SingleShotConnection);
    }
    return QGuiApplication::exec();
}
