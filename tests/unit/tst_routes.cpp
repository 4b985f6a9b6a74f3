/*
 * Starts the application once in a real window, then evaluates Routes calls as QML text on the
 * root view's route stack and samples the entering page while it moves. The data rows run in order
 * on that one stack, so each starts from the page the row before left on top. For this reason
 * initTestCase must leave the stack idle, and entrance waits for busy to clear before it checks
 * the resting position.
 */
#include "application.h"
#include "test_platform.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Route changes on the root view's route stack enter as Routes names them, over the time given.
class TestRoutes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;
    QQuickItem* m_routes = nullptr;

    // Reads the property anew on each call, because a push or replace changes the top item. The
    // result is null when the stack holds no item, so initTestCase checks it before asking for its
    // objectName.
    QQuickItem* current() const
    {
        return qvariant_cast<QQuickItem*>(m_routes->property("currentItem"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
        QVERIFY(m_app->app().start());
        QQuickWindow* window = m_app->app().rootWindow();
        window->resize(390, 844);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_routes = window->findChild<QQuickItem*>(u"routes"_s);
        QVERIFY(m_routes);
        QTRY_VERIFY(current() && current()->objectName() == u"launcherLoginScreen"_s);
        // A transition still running here would keep the stack busy and blur the position and
        // timing checks of the first data row.
        QTRY_VERIFY(!m_routes->property("busy").toBool());
    }

    void cleanupTestCase() { m_app.reset(); }

    void entrance_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QPointF>("direction"); // sign of the start position
        QTest::addColumn<bool>("fades");

        QTest::newRow("login to home: slide from the right")
            << u"Routes.replace(routes, null, Qt.resolvedUrl('features/inbox/InboxScreen.qml'), "
               u"{}, "
               "Routes.fromRight, 600, Easing.InOutCubic)"_s
            << 600 << QPointF(1, 0) << false;
        QTest::newRow("settings and inbox: from the left")
            << u"Routes.push(routes, Qt.resolvedUrl('features/profiles/SettingsScreen.qml'), {}, "
               "Routes.fromLeft, 350)"_s
            << 350 << QPointF(-1, 0) << false;
        QTest::newRow("dashboard: up from the bottom")
            << u"Routes.push(routes, "
               u"Qt.resolvedUrl('features/earnings/PartnerDashboardScreen.qml'), {}, "
               "Routes.fromBottom, 350)"_s
            << 350 << QPointF(0, 1) << false;
        QTest::newRow("game: fade")
            << u"Routes.push(routes, Qt.resolvedUrl('features/inbox/InboxScreen.qml'), {}, "
               u"Routes.fade, "
               "300)"_s
            << 300 << QPointF(0, 0) << true;
    }
    void entrance()
    {
        QFETCH(QString, call);
        QFETCH(int, durationMs);
        QFETCH(QPointF, direction);
        QFETCH(bool, fades);

        QQuickItem* before = current();
        // Evaluated in the stack's own QML context, so that the id routes, Routes and the relative
        // paths given to Qt.resolvedUrl resolve as they do in the root view's file.
        QQmlExpression expression(qmlContext(m_routes), m_routes, call);
        QElapsedTimer clock;
        // Started before the call, so the measured time covers the whole transition and the lower
        // bound below cannot fail through a slow start.
        clock.start();
        const QVariant page = expression.evaluate();
        QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
        QQuickItem* entering = qvariant_cast<QQuickItem*>(page);
        QVERIFY(entering && entering != before);
        QCOMPARE(current(), entering);

        // Right after the call the page may still sit at its resting place, so wait for the first
        // sample that is displaced or translucent.
        QTRY_VERIFY(entering->x() != 0 || entering->y() != 0 || entering->opacity() < 1);
        // Only the sign is compared, since the distance depends on window size and on the moment
        // of sampling: x = 390 and x = 120 both give 1, entering from the right.
        const auto sign = [](qreal v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
        QCOMPARE(sign(entering->x()), sign(direction.x()));
        QCOMPARE(sign(entering->y()), sign(direction.y()));
        QCOMPARE(entering->opacity() < 1, fades);

        // The stack stays busy for the whole transition, so a 350 ms row must show at least 330 ms
        // on the clock once this returns.
        QTRY_VERIFY(!m_routes->property("busy").toBool());
        // An animation never ends early; the frame clock may end it a little late.
        QVERIFY2(clock.elapsed() >= durationMs - 20, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(entering->position(), QPointF(0, 0));
        QCOMPARE(entering->opacity(), 1.0);

        // A plain push afterwards gets the default entrance again.
        QQmlExpression plain(qmlContext(m_routes), m_routes, u"Routes.entrance"_s);
        // The fromLeft, fromBottom and fade rows are what prove this, as a value left over from
        // the fromRight row would look the same.
        QCOMPARE(plain.evaluate().toString(), u"fromRight"_s);
    }
};

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
