// The moment viewer's screen in a window: the tap zones over the pages, the middle tap's
// pause, and Esc closing with the result.
#include "qml_scene.h"
#include "screens/moment/moment_watch_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvantisPlugin)

using namespace Qt::StringLiterals;
using namespace korvantis;

class TestMomentScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tapsAndEscape()
    {
        // Two drops without a locator: loading pages, nothing to fetch.
        test::QmlScene scene(R"(MomentWatchScreen { entries: [{mediaUrl: ""}, {mediaUrl: ""}] })",
                             {400, 800});
        auto* controller =
            scene.root()->property("controller").value<moment::MomentWatchController*>();
        QVERIFY(controller);
        QQuickItem* player = scene.item(u"momentPlayer"_s);
        QVERIFY(player);
        const QPointF origin = player->mapToScene({0, 0});
        const auto at = [&](double fraction) {
            return QPoint(int(origin.x() + fraction * player->width()),
                          int(origin.y() + 0.6 * player->height()));
        };

        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.9));
        QTRY_COMPARE(controller->currentIndex(), 1);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.5));
        QTRY_VERIFY(controller->paused());
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.1));
        QTRY_COMPARE(controller->currentIndex(), 0);

        QSignalSpy closed(scene.root(), SIGNAL(closeRequested()));
        scene.root()->forceActiveFocus();
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
    }
};

QTEST_MAIN(TestMomentScreen)
#include "tst_moment_screen.moc"
