#include "control_overlaps.h"
#include "data/auth_service.h"
#include "features/earnings/earnings_page.h"
#include "features/home/desktop_tab_model.h"
#include "features/home/home_rules.h"
#include "features/home/home_screen.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "qml_scene.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString text(const QRectF& box)
{
    return u"%1,%2 %3x%4"_s.arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// Runs a list to the end of its content and the empty room after it.
void scrollToEnd(QQuickItem* list)
{
    const qreal end = list->property("contentHeight").toReal() +
                      list->property("bottomMargin").toReal() - list->height();
    list->setProperty("contentY", std::max<qreal>(0, end));
}

// Scrolls a list the least that shows all of `item` clear of the floating pieces over the
// list's foot (as tall as the room the list ends with), as a person would before a click.
void scrollIntoView(QQuickItem* list, QQuickItem* item)
{
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const qreal clear = list->height() - list->property("bottomMargin").toReal();
    qreal y = list->property("contentY").toReal();
    if (box.bottom() > y + clear)
        y = box.bottom() - clear;
    if (box.top() < y)
        y = box.top();
    list->setProperty("contentY", y);
}

// The panel a snack bar (a popup) shows.
QQuickItem* panelOf(QObject* snackBar)
{
    auto* content = snackBar->property("contentItem").value<QQuickItem*>();
    return content ? content->parentItem() : nullptr;
}

} // namespace

// What floats over the home shell's pages (the partner pill, the notification handle, a snack
// bar) covers none of their controls, on the program's shell for a partner creator against the
// local backend, narrow and wide.
class TestFloatingItemsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_userId;

    enum Page { Home, Earnings };

    // The shell at `size`, with the pill shown, the bar in `style` and `page` in front, loaded.
    std::unique_ptr<QmlScene> openShell(QSize size, Page page,
                                        int style = NavBarStyle::Feather) const
    {
        auto scene = std::make_unique<QmlScene>(
            routeScene(u"features/home/HomeShell.qml"_s, uR"({ profileId: "%1" })"_s.arg(m_userId)),
            size);
        auto* shell = scene->root()->findChild<HomeShellState*>();
        if (!shell || !QTest::qWaitFor([&] { return shell->isPartner(); }, 10000)) {
            qWarning("no partner pill");
            return nullptr;
        }
        shell->setNavStyle(style);
        QQuickItem* layout = scene->item(u"homePane"_s);
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, page));
        const auto loaded = [&] {
            if (layout->property("pagePosition").toReal() != qreal(page))
                return false;
            if (page == Home)
                return !scene->items(u"cardTapArea"_s).isEmpty();
            auto* dashboard = scene->root()->findChild<EarningsPageState*>();
            return dashboard && !dashboard->isLoading() &&
                   visibleBelow(layout, u"withdrawalsRefresh"_s);
        };
        if (!QTest::qWaitFor(loaded, 20000)) {
            qWarning("page %d not loaded", int(page));
            return nullptr;
        }
        if (!waitForControlsAtRest(&scene->window())) {
            qWarning("the controls keep moving");
            return nullptr;
        }
        return scene;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_userId = signInNewProfile(*m_backend, m_app->app());
        QVERIFY(!m_userId.isEmpty());
        // An account saved on this installation (the shell checks only those for the pill), a
        // partner creator whose earnings wait for monetisation and identity.
        const auto installation =
            awaitResult(AuthService::getInstallationId(ServicesContext(m_app->app())));
        QVERIFY(installation.ok());
        m_backend->sqlOrWarn(
            u"INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id) "
            "VALUES ('%1', '%1', '%2'); "
            "INSERT INTO public.creator_partner_programs (creator_id, is_active, program_tier) "
            "VALUES ('%1', true, 'partner'); SELECT 'ok'"_s.arg(m_userId, installation.value()));
        // Enough communities that the list runs down past the pill and the handle.
        const QString other = m_backend->createProfileOrWarn();
        for (int i = 0; i < 6; ++i)
            QVERIFY(
                !createCommunity(*m_backend, other, {m_userId}, u"Harbour %1"_s.arg(i)).isEmpty());
        // The one-time notices would cover the pages.
        m_app->app().preferences().setValue(QString::fromLatin1(home::EarlyAccessShownKey), true);
        for (const auto& [key, value] :
             {std::pair{QString::fromLatin1(home::UpcomingFeaturesKey),
                        home::upcomingSheetStamp(QDateTime::currentDateTime())},
              std::pair{u"has_seen_monetization_piggy_v1"_s, u"true"_s}})
            QVERIFY(QCoro::waitFor(m_app->secureStore().set(key, value)).ok);
    }

    void cleanupTestCase() { m_app.reset(); }

    void pillAndHandleCoverNoControl_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("style");
        QTest::newRow("home 390") << QSize(390, 844) << int(Home) << int(NavBarStyle::Feather);
        QTest::newRow("earnings 420")
            << QSize(420, 800) << int(Earnings) << int(NavBarStyle::Feather);
        QTest::newRow("earnings 420 arc")
            << QSize(420, 800) << int(Earnings) << int(NavBarStyle::Arc);
        QTest::newRow("home 1400") << QSize(1400, 900) << int(Home) << int(NavBarStyle::Straight);
        QTest::newRow("earnings 1400")
            << QSize(1400, 900) << int(Earnings) << int(NavBarStyle::Feather);
    }

    // The page's list reaches the bar (no band of lost space above it) and ends with room as
    // tall as the floating pieces: run to its end, the pill and the handle cover no control of
    // the page under them, nor of the bar.
    void pillAndHandleCoverNoControl()
    {
        QFETCH(QSize, size);
        QFETCH(int, page);
        QFETCH(int, style);
        const auto scene = openShell(size, Page(page), style);
        QVERIFY(scene);
        QQuickWindow* window = &scene->window();
        const auto covered = [&] {
            QStringList faults;
            for (const QString& name : {u"partnerPill"_s, u"notificationHandle"_s}) {
                QQuickItem* floating = visibleBelow(scene->root(), name);
                if (!floating)
                    return QStringList{name + u" is not shown"_s};
                faults += controlsUnder(window, floating, Passing::Nothing);
            }
            return faults;
        };
        scene->shoot(u"FloatingAtRest"_s);
        QQuickItem* list =
            visibleBelow(scene->root(), page == Home ? u"communityScroll"_s : u"earningsFlick"_s);
        QVERIFY(list);
        const qreal listEnd = sceneRect(list).bottom();
        const qreal barTop = sceneRect(visibleBelow(scene->root(), u"navBar"_s)).top();
        QVERIFY2(listEnd >= barTop - 0.5,
                 qPrintable(u"list ends at %1, bar at %2"_s.arg(listEnd).arg(barTop)));
        for (const QString& name : {u"partnerPill"_s, u"notificationHandle"_s})
            QVERIFY2(list->property("bottomMargin").toReal() >=
                         listEnd - sceneRect(visibleBelow(scene->root(), name)).top(),
                     qPrintable(name));

        scrollToEnd(list);
        QVERIFY(waitForControlsAtRest(window));
        const QStringList faults = covered();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A click at the centre of "Refresh withdrawals" as the page rests refreshes them; it
    // opens no hub.
    void refreshWithdrawalsTakesItsClick_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("420") << QSize(420, 800);
        QTest::newRow("1400") << QSize(1400, 900);
    }
    void refreshWithdrawalsTakesItsClick()
    {
        QFETCH(QSize, size);
        const auto scene = openShell(size, Earnings);
        QVERIFY(scene);
        QQuickItem* stack = scene->item(u"stack"_s);
        const int depth = stack->property("depth").toInt();
        auto* shell = scene->root()->findChild<HomeShellState*>();
        const int tabs = shell->tabs()->count();
        auto* dashboard = scene->root()->findChild<EarningsPageState*>();
        QSignalSpy refreshing(dashboard, &EarningsPageState::isRefreshingWithdrawalsChanged);
        QQuickItem* refresh = visibleBelow(scene->root(), u"withdrawalsRefresh"_s);
        scrollIntoView(visibleBelow(scene->root(), u"earningsFlick"_s), refresh);
        QVERIFY(waitForControlsAtRest(&scene->window()));
        scene->shoot(u"FloatingRefresh"_s);
        QTest::mouseClick(&scene->window(), Qt::LeftButton, {}, scene->centre(refresh));
        // Refreshed and done: the hub (a page narrow, a tab wide) would have opened at the
        // click, before.
        QTRY_COMPARE_WITH_TIMEOUT(refreshing.size(), 2, 10000);
        QCOMPARE(stack->property("depth").toInt(), depth);
        QCOMPARE(shell->tabs()->count(), tabs);
    }

    // The earnings page's last button, pressed at the end of the page, shows its message above
    // itself; the message covers neither the pill, the handle nor the bar.
    void snackBarRisesAboveItsButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("390") << QSize(390, 844);
        QTest::newRow("420") << QSize(420, 800);
    }
    void snackBarRisesAboveItsButton()
    {
        QFETCH(QSize, size);
        const auto scene = openShell(size, Earnings);
        QVERIFY(scene);
        QQuickItem* flick = visibleBelow(scene->root(), u"earningsFlick"_s);
        QVERIFY(flick);
        scrollToEnd(flick);
        QQuickItem* action = visibleBelow(scene->root(), u"dashboardAction"_s);
        QVERIFY(action);
        QCOMPARE(action->property("text").toString(), u"Verify your identity"_s);
        QVERIFY(waitForControlsAtRest(&scene->window()));
        scene->click(action);
        QObject* snackBar = scene->root()->findChild<QObject*>(u"earningsSnackBar"_s);
        QTRY_VERIFY(snackBar->property("opened").toBool());
        QVERIFY(waitForControlsAtRest(&scene->window()));
        scene->shoot(u"FloatingSnackBar"_s);
        QQuickItem* panel = panelOf(snackBar);
        QVERIFY2(!sceneRect(panel).intersects(sceneRect(action)),
                 qPrintable(text(sceneRect(panel)) + u" over "_s + text(sceneRect(action))));
        const QStringList faults =
            controlsUnder(&scene->window(), panel, Passing::ContentScrollsBy);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The shell's own notice (a community left) shows in the pager's pane above its bar, the
    // pill and the handle.
    void snackBarClearsTheBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(420, 800);
        QTest::newRow("wide") << QSize(1400, 900);
    }
    void snackBarClearsTheBar()
    {
        QFETCH(QSize, size);
        const auto scene = openShell(size, Home);
        QVERIFY(scene);
        QQuickItem* home = scene->item(u"homeShell"_s);
        QMetaObject::invokeMethod(home, "showSnackBar", Q_ARG(QString, u"You left Harbour 0"_s));
        QObject* snackBar = scene->root()->findChild<QObject*>(u"homeSnackBar"_s);
        QTRY_VERIFY(snackBar->property("opened").toBool());
        QVERIFY(waitForControlsAtRest(&scene->window()));
        scene->shoot(u"FloatingHomeSnackBar"_s);
        const QRectF panel = sceneRect(panelOf(snackBar));
        const QRectF pane = sceneRect(scene->item(u"homePane"_s));
        QVERIFY2(pane.contains(panel), qPrintable(text(panel) + u" out of "_s + text(pane)));
        qreal top = sceneRect(scene->item(u"navBar"_s)).top();
        for (const QString& name : {u"partnerPill"_s, u"notificationHandle"_s})
            top = std::min(top, sceneRect(scene->item(name)).top());
        QVERIFY2(panel.bottom() <= top, qPrintable(text(panel)));
        const QStringList faults =
            controlsUnder(&scene->window(), panelOf(snackBar), Passing::ContentScrollsBy);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestFloatingItemsLive)
#include "tst_floating_items_live.moc"
