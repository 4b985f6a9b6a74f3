// Nothing animates that cannot be seen: looping animations, repeating timers, Lottie
// animations and the games carousel run only while their item is visible and its window shown;
// decorative loops play a few cycles when shown and then rest, and also stop once nobody has used
// the program for a while; the text caret stops blinking once nobody types; so a screen left
// alone draws no frames.

#include "application.h"
#include "qml_scene.h"
#include "test_platform.h"
#include "utils/caret_blink.h"
#include "utils/user_activity.h"
#include "wait_still.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// What keeps running below `root`, one line each (type and the object it sits in).
QStringList running(QObject* root)
{
    QStringList found;
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.prepend(root);
    for (QObject* object : std::as_const(objects)) {
        const QMetaObject* meta = object->metaObject();
        bool runs = false;
        if (object->inherits("QQuickAbstractAnimation"))
            runs = object->property("running").toBool();
        else if (object->inherits("QQmlTimer"))
            runs = object->property("running").toBool() && object->property("repeat").toBool();
        else if (meta->indexOfProperty("playing") >= 0 && meta->indexOfMethod("pause()") >= 0)
            runs = object->property("playing").toBool(); // LottieAnimation
        else if (meta->indexOfProperty("autoScrolling") >= 0)
            runs = object->property("autoScrolling").toBool(); // the games carousel's timer
        if (runs) {
            QString where = u"-"_s;
            if (QObject* owner = object->parent())
                where = owner->objectName() + u' ' +
                        QString::fromLatin1(owner->metaObject()->className());
            found.append(QString::fromLatin1(meta->className()) + u" in "_s + where);
        }
    }
    return found;
}

UserActivity* userActivity(test::QmlScene& scene)
{
    const int type = qmlTypeId("Korvantis", 1, 0, "UserActivity");
    return qmlEngine(scene.root())->singletonInstance<UserActivity*>(type);
}

// Frames the window draws while the test waits `ms`.
int framesWithin(QQuickWindow& window, int ms)
{
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    QTest::qWait(ms);
    QObject::disconnect(counting);
    return frames;
}

// True once the window has gone `ms` without drawing a frame: a still screen gets there at
// once, a loop never does.
bool settlesStill(QQuickWindow& window, int ms, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        if (framesWithin(window, ms) == 0)
            return true;
    }
    return false;
}

// The pixels of `item`'s box that differ from the ground (the window's bottom-right corner,
// where the scenes put nothing).
int paintedPixels(QQuickWindow& window, const QQuickItem* item)
{
    const QImage shot = window.grabWindow();
    const QRgb ground = shot.pixel(shot.width() - 1, shot.height() - 1);
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                          .toAlignedRect()
                          .intersected(shot.rect());
    int painted = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            painted += shot.pixel(x, y) != ground ? 1 : 0;
    }
    return painted;
}

} // namespace

class TestIdleViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // The maintenance overlay's glow and dots run while it is open, never while it is closed.
    void closedOverlayRunsNothing()
    {
        test::QmlScene scene("Item { MaintenanceOverlay { objectName: \"overlay\"; "
                             "title: \"Under Maintenance\" } }");
        QVERIFY(scene.root());
        auto* overlay = scene.find(u"overlay"_s);
        QVERIFY2(running(scene.root()).isEmpty(), qPrintable(running(scene.root()).join(u'\n')));
        QMetaObject::invokeMethod(overlay, "open");
        QTRY_VERIFY(!running(scene.root()).isEmpty());
        QMetaObject::invokeMethod(overlay, "close");
        QTRY_VERIFY2(running(scene.root()).isEmpty(),
                     qPrintable(running(scene.root()).join(u'\n')));
    }

    // Views with looping decorations: they loop while shown, and stop when the view is hidden
    // (a page the route stack covers), when the window is hidden and when it is minimised.
    // Decorative loops also stop when the program is left alone (resting), and start again at
    // the next input; the loading skeleton and the games carousel show work and do not rest.
    void hiddenViewRunsNothing_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("how");
        struct View
        {
            const char* name;
            QByteArray qml;
            bool rests;
        };
        const QList<View> views{
            {"MorphSlider", "MorphSlider {}", true},
            {"SearchBar", "SearchBar {}", true},
            {"SearchBar glowing", "SearchBar { glowWhenFocused: true; autofocus: true }", true},
            {"CommunityHomeSkeleton", "CommunityHomeSkeleton {}", false},
            {"AnimatedGradientOutline", "AnimatedGradientOutline {}", true},
            {"NavIcon", "NavIcon { lottieAsset: \"qrc:/korvantis/assets/VeltoAi.json\" }", true},
            {"MiniChatEmpty", "MiniChatEmpty {}", true},
            {"GamesCatalogSection", "GamesCatalogSection { services: sceneServices;}", false},
        };
        for (const View& view : views) {
            QStringList hows{u"item"_s, u"window"_s, u"minimised"_s};
            if (view.rests)
                hows.append(u"resting"_s);
            for (const QString& how : hows)
                QTest::addRow("%s %s", view.name, qPrintable(how)) << view.qml << how;
        }
    }
    void hiddenViewRunsNothing()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, how);
        test::QmlScene scene(qml);
        QVERIFY(scene.root());
        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "nothing loops while shown");
        if (how == u"item"_s)
            scene.root()->setVisible(false);
        else if (how == u"window"_s)
            scene.window().hide();
        else if (how == u"minimised"_s)
            scene.window().showMinimized();
        else
            userActivity(scene)->setRestAfter(100);
        QTRY_VERIFY2(running(scene.root()).isEmpty(),
                     qPrintable(running(scene.root()).join(u'\n')));
        scene.root()->setVisible(true);
        scene.window().showNormal();
        userActivity(scene)->setRestAfter(UserActivity::DefaultRestAfterMs);
        // Someone is back (a move to where the pointer already is brings no event).
        QTest::mouseMove(&scene.window(), QPoint(5, 5));
        QTest::mouseMove(&scene.window(), QPoint(9, 9));

        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "does not loop again once shown");
    }

    // The main screens, left alone, stop every loop and then draw no frames at all. (Without a
    // backend the chat's composer waits for its permission check for good, and a drop without a
    // locator stays on its loading page: the idle bench measures those over the local backend.)
    void stillScreenDrawsNothing_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QSize>("size");
        const QSize narrow(390, 844);
        const QSize wide(1400, 900);
        QTest::newRow("login narrow")
            << u"features/signin/LauncherLoginScreen.qml"_s << u"{}"_s << narrow;
        QTest::newRow("login wide")
            << u"features/signin/LauncherLoginScreen.qml"_s << u"{}"_s << wide;
        QTest::newRow("home narrow")
            << u"features/home/HomeShell.qml"_s << u"{ profileId: \"p1\" }"_s << narrow;
        QTest::newRow("home wide")
            << u"features/home/HomeShell.qml"_s << u"{ profileId: \"p1\" }"_s << wide;
        QTest::newRow("inbox") << u"features/inbox/InboxScreen.qml"_s << u"{ profileId: \"p1\" }"_s
                               << narrow;
        QTest::newRow("mini chat")
            << u"features/minichat/MiniChatScreen.qml"_s << u"{ otherUserId: \"p2\" }"_s << narrow;
    }
    void stillScreenDrawsNothing()
    {
        QFETCH(QString, page);
        QFETCH(QString, properties);
        QFETCH(QSize, size);
        test::QmlScene scene(test::routeScene(page, properties), size);
        QVERIFY(scene.root());
        userActivity(scene)->setRestAfter(300);
        QTRY_VERIFY2_WITH_TIMEOUT(running(scene.root()).isEmpty(),
                                  qPrintable(running(scene.root()).join(u'\n')), 30000);
        QVERIFY2(settlesStill(scene.window(), 500, 20), "the screen keeps drawing frames");
    }

    // The first screen everyone sees rests after one pass of its header and slider ring (about
    // 4 s), long before anybody counts as idle: two passes kept it drawing for 8 s and more.
    void loginScreenRestsAfterOnePass_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(390, 844);
        QTest::newRow("wide") << QSize(1400, 900);
    }
    void loginScreenRestsAfterOnePass()
    {
        QFETCH(QSize, size);
        test::QmlScene scene(
            test::routeScene(u"features/signin/LauncherLoginScreen.qml"_s, u"{}"_s), size);
        QVERIFY(scene.root());
        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "the login screen does not play");
        QElapsedTimer shown;
        shown.start();
        QTRY_VERIFY2_WITH_TIMEOUT(running(scene.root()).isEmpty(),
                                  qPrintable(running(scene.root()).join(u'\n')), 20000);
        const qint64 stopped = shown.elapsed();
        // A pause between two passes passes the wait above: checked again once the screen has
        // drawn nothing for a while.
        QVERIFY2(settlesStill(scene.window(), 1000, 10), "the screen keeps drawing frames");
        QVERIFY2(running(scene.root()).isEmpty(), qPrintable(running(scene.root()).join(u'\n')));
        QVERIFY2(stopped < 7000, qPrintable(u"still playing after %1 ms"_s.arg(stopped)));
    }

    // A decoration plays its cycles each time it is shown and then rests on a picture, also where
    // its frames are never painted (a see-through item: the player then never steps on by
    // itself); a loop that shows live work plays for as long as it is shown.
    void decorationPlaysItsCyclesThenRests_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QByteArray>("shownProperty");
        QTest::addColumn<bool>("rests");
        const QByteArray fire = "LoopingAnimation { objectName: \"decoration\"; "
                                "source: \"qrc:/korvantis/assets/animations/Fire.json\"; ";
        QTest::newRow("lottie") << fire + "cycles: 1 }" << QByteArray("shown") << true;
        QTest::newRow("lottie unpainted")
            << fire + "cycles: 1; opacity: 0 }" << QByteArray("shown") << true;
        QTest::newRow("lottie live")
            << fire + "cycles: LottieAnimation.Infinite }" << QByteArray("shown") << false;
        QTest::newRow("conversion dashes")
            << QByteArray("ZapConversionLine { objectName: \"decoration\" }")
            << QByteArray("running") << true;
        QTest::newRow("turning gradient")
            << QByteArray("AnimatedGradientOutline { objectName: \"decoration\"; width: 200; "
                          "height: 40 }")
            << QByteArray("visible") << true;
    }
    void decorationPlaysItsCyclesThenRests()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QByteArray, shownProperty);
        QFETCH(bool, rests);
        // A grey ground, for dark and light pictures alike.
        test::QmlScene scene("import Qt.labs.lottieqt\nRectangle { color: \"grey\"; " + qml + " }");
        QVERIFY(scene.root());
        QObject* decoration = scene.find(u"decoration"_s);
        QVERIFY(decoration);
        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "does not play when shown");
        if (rests) {
            QTRY_VERIFY2_WITH_TIMEOUT(running(scene.root()).isEmpty(),
                                      qPrintable(running(scene.root()).join(u'\n')), 10000);
            // A pause between two cycles passes the wait above: checked again once the scene
            // stands still.
            const auto look = [&] {
                return std::pair(running(scene.root()), scene.window().grabWindow());
            };
            QVERIFY(test::waitUntilStill(&scene.window(), look));
            QVERIFY2(running(scene.root()).isEmpty(),
                     qPrintable(running(scene.root()).join(u'\n')));
            // At rest it still shows a picture, also when drawn again (a window shown again),
            // and the see-through one once it is made opaque.
            auto* item = qobject_cast<QQuickItem*>(decoration);
            item->setOpacity(1);
            item->update();
            QVERIFY(test::waitUntilStill(&scene.window(), look));
            // The picture may land after the scene first stood still. Without it the item
            // stays empty for good.
            QTRY_VERIFY2_WITH_TIMEOUT(paintedPixels(scene.window(), item) > 0,
                                      "shows nothing at rest", 5000);
        } else {
            // Three cycles drawn, with no standstill on the way (the player, sent back to a
            // frame it had already drawn ahead, stood still until sent again a second later):
            // a loop that rests after two stops drawing before that.
            const int cycle = decoration->property("endFrame").toInt() -
                              decoration->property("startFrame").toInt();
            QVERIFY(cycle > 0);
            int drawn = 0;
            qint64 longestPause = 0;
            QElapsedTimer sinceLast;
            sinceLast.start();
            const QMetaObject::Connection counting =
                connect(&scene.window(), &QQuickWindow::frameSwapped, this, [&] {
                    if (drawn++ > 0)
                        longestPause = std::max(longestPause, sinceLast.elapsed());
                    sinceLast.restart();
                });
            QTRY_VERIFY2_WITH_TIMEOUT(drawn > 3 * cycle, "a live loop stopped while shown", 20000);
            disconnect(counting);
            QVERIFY2(!running(scene.root()).isEmpty(), "a live loop stopped while shown");
            QVERIFY2(longestPause < 700,
                     qPrintable(u"a live loop stood still for %1 ms"_s.arg(longestPause)));
        }
        decoration->setProperty(shownProperty.constData(), false);
        QTRY_VERIFY(running(scene.root()).isEmpty());
        decoration->setProperty(shownProperty.constData(), true);
        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "does not play when shown again");
    }

    // The caret stands still once nobody has typed for a while, and blinks again at the next key:
    // a focused field left alone draws no frames.
    void caretRestsWhenNobodyTypes()
    {
        CaretBlink& caret = m_app->app().caretBlink();
        test::QmlScene scene("Item { TextField { objectName: \"field\"; focus: true } }");
        QVERIFY(scene.root());
        auto* field = scene.find<QQuickItem>(u"field"_s);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&scene.window(), Qt::Key_A); // earlier cases may have left it resting
        QVERIFY(!caret.resting());
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flashTime > 0);
        QVERIFY2(!settlesStill(scene.window(), flashTime, 2), "the caret does not blink");

        caret.setRestAfter(200);
        QTRY_VERIFY(caret.resting());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        QVERIFY2(settlesStill(scene.window(), flashTime, 5), "the caret keeps blinking");

        caret.setRestAfter(CaretBlink::DefaultRestAfterMs);
        QTest::keyClick(&scene.window(), Qt::Key_B);
        QVERIFY(!caret.resting());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
        QVERIFY2(!settlesStill(scene.window(), flashTime, 2), "the caret does not blink again");
    }
};

QTEST_MAIN(TestIdleViews)
#include "tst_idle_views.moc"
