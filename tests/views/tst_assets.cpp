#include "message_collector.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

const QColor Backdrop(0x80, 0x80, 0x80);
constexpr int Cell = 120;

// Share of the pixels that differ from the backdrop the animation is drawn on.
double coverage(const QImage& image)
{
    qsizetype drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y).rgb() != Backdrop.rgb();
    return double(drawn) / (qsizetype(image.width()) * image.height());
}

} // namespace

// The bundled animations load in the player the views use, draw and move; the bundled pictures
// decode.
class TestAssets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // All in one window: the player's shared render thread does not pick up an animation
    // created after an earlier window was torn down. Each one starts as the one before stops: the
    // stopped one goes back to its first frame and draws it, which is the frame the next one
    // waits for, and the player alone leaves that one standing still.
    void animationsPlay()
    {
        const QStringList assets{u"VeltoAi.json"_s, u"animations/minichat.json"_s,
                                 u"animations/login.json"_s, u"animations/Money.json"_s};
        test::MessageCollector warnings(QtWarningMsg);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        engine.setOutputWarningsToStandardError(false);
        connect(&engine, &QQmlEngine::warnings, &engine,
                [&warnings](const QList<QQmlError>& errors) {
                    for (const QQmlError& error : errors)
                        warnings.add(error.toString());
                });
        QQmlComponent component(&engine);
        component.setData(
            u"import QtQuick\nimport QtQuick.Window\nimport Qt.labs.lottieqt\nimport Korvantis\n"
            "Window {\n"
            "  required property var assets\n"
            "  width: %1 * assets.length; height: %1; visible: true; color: '%2'\n"
            "  function status(i) { return row.itemAt(i).status }\n"
            "  function play(i) { row.itemAt(i).shown = true }\n"
            "  function halt(i) { row.itemAt(i).stop(); row.itemAt(i).shown = false }\n"
            "  Repeater {\n"
            "    id: row\n"
            "    model: assets\n"
            "    LoopingAnimation {\n"
            "      required property string modelData\n"
            "      required property int index\n"
            "      x: index * %1; width: %1; height: %1\n"
            "      source: 'qrc:/korvantis/assets/' + modelData\n"
            "      shown: false\n"
            // Played without end: a slow grab must not miss a run capped at a few cycles.
            "      cycles: LottieAnimation.Infinite\n"
            "    }\n"
            "  }\n"
            "}"_s.arg(Cell)
                .arg(Backdrop.name())
                .toUtf8(),
            QUrl(u"qrc:/asset-probe.qml"_s));
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{u"assets"_s, assets}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        const auto cell = [window](qsizetype i) {
            return window->grabWindow().copy(int(i) * Cell, 0, Cell, Cell);
        };
        for (qsizetype i = 0; i < assets.size(); ++i) {
            const auto status = [&root, i] {
                QVariant value;
                QMetaObject::invokeMethod(root.get(), "status", Q_RETURN_ARG(QVariant, value),
                                          Q_ARG(QVariant, int(i)));
                return value.toInt();
            };
            constexpr int Ready = 2; // LottieAnimation.Ready
            QTRY_COMPARE_WITH_TIMEOUT(status(), Ready, 5000);
            QMetaObject::invokeMethod(root.get(), "play", Q_ARG(QVariant, int(i)));
            QImage first;
            QTRY_VERIFY2((first = cell(i), coverage(first) > 0.02), qPrintable(assets[i]));
            // it moves (each grab draws every cell: slow under sanitizers on two cores)
            QTRY_VERIFY2_WITH_TIMEOUT(cell(i) != first, qPrintable(assets[i]), 20000);
            QMetaObject::invokeMethod(root.get(), "halt", Q_ARG(QVariant, int(i)));
        }
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    void picturesDecode_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QColor>("ink"); // the colour of the mark, when it has one
        QTest::newRow("house, dark theme") << u"white_home.png"_s << QColor(Qt::white);
        QTest::newRow("house, light theme") << u"black_home.png"_s << QColor(Qt::black);
        QTest::newRow("home screen") << u"home_screen.png"_s << QColor();
        QTest::newRow("workspace") << u"aimanager.png"_s << QColor();
        QTest::newRow("bug fix") << u"bug_fix.png"_s << QColor();
    }

    void picturesDecode()
    {
        QFETCH(QString, asset);
        QFETCH(QColor, ink);
        const QImage image(u":/korvantis/assets/"_s + asset);
        QVERIFY2(!image.isNull(), qPrintable(asset));
        QVERIFY(image.width() >= 64 && image.height() >= 64);
        if (!ink.isValid())
            return;
        // The mark is one colour on a transparent ground, so it shows on either bar.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(argb.pixelColor(0, 0).alpha(), 0);
        const QColor centre = argb.pixelColor(argb.width() / 2, argb.height() / 3);
        QCOMPARE(centre.alpha(), 255);
        QCOMPARE(centre.rgb(), ink.rgb());
    }
};

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
