#include "features/earnings/earnings_screen.h"
#include "features/home/desktop_tab_model.h"
#include "features/home/home_rules.h"
#include "features/home/home_screen.h"
#include "layout_faults.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "qml_scene.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The visible item with the object name below `from` (itself included).
QQuickItem* visibleBelow(QQuickItem* from, const QString& name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = visibleBelow(child, name))
            return found;
    }
    return nullptr;
}

struct Floating
{
    QString name;
    QRectF area;
};

// Every visible text, picture and control below `item` of which a part shown in `view` lies
// under one of `pieces`, by its text or name and the piece.
void collectCovered(QQuickItem* item, const QRectF& view, const QList<Floating>& pieces,
                    QStringList& covered)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const bool looked = isA(item, "QQuickText") || isA(item, "QQuickTextEdit") ||
                        isA(item, "QQuickImage") || isA(item, "QQuickControl");
    const QRectF shown = sceneRect(item).intersected(view);
    if (looked && shown.width() > 1 && shown.height() > 1) {
        for (const Floating& piece : pieces) {
            // A pixel of anti-aliasing along a shared edge is no cover.
            if (!shown.intersected(piece.area.adjusted(1, 1, -1, -1)).isEmpty()) {
                const QString text = item->property("text").toString();
                covered.append(QString::fromLatin1(item->metaObject()->className()) + u" '"_s +
                               (text.isEmpty() ? item->objectName() : text.left(40)) +
                               u"' under "_s + piece.name);
            }
        }
    }
    for (QQuickItem* child : item->childItems())
        collectCovered(child, view, pieces, covered);
}

} // namespace

// The pieces floating over the home pages (the partner pill, the notification handle) against
// the pages' texts and controls, narrow and wide, on an account with a partner programme,
// communities and withdrawals from the local backend.
class TestHomeFloatingLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_userId;

    QByteArray shellScene() const
    {
        return routeScene(u"features/home/HomeShell.qml"_s,
                          uR"({ profileId: "%1" })"_s.arg(m_userId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_userId = signInNewProfile(*m_backend, m_app->app());
        QVERIFY(!m_userId.isEmpty());
        const QString owner = m_backend->createProfileOrWarn();
        // More communities than either window shows at once, so that the home list scrolls.
        for (int i = 1; i <= 9; ++i)
            QVERIFY(!createCommunity(*m_backend, owner, {m_userId}, u"Floating test %1"_s.arg(i))
                         .isEmpty());
        m_backend->sqlOrWarn(
            u"INSERT INTO public.creator_partner_programs (creator_id, is_active, "
            "monetization_unlocked, verified_badge, program_tier) VALUES ('%1', true, true, "
            "true, 'partner');"
            "INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, "
            "lifetime_earnings) VALUES ('%1', 40, 120);"
            "INSERT INTO public.withdrawal_requests (user_id, amount, amount_requested, "
            "currency_requested, status, created_at) VALUES "
            "('%1', 50, 50, 'USD', 'completed', now() - interval '3 days'), "
            "('%1', 30, 30, 'USD', 'pending', now() - interval '1 day'); SELECT 'ok'"_s.arg(
                m_userId));
        // Nor may the one-time notices of the shell and the earnings page take the clicks.
        m_app->app().preferences().setValue(QString::fromLatin1(home::EarlyAccessShownKey), true);
        for (const auto& [key, value] :
             {std::pair{QString::fromLatin1(home::UpcomingFeaturesKey),
                        home::upcomingSheetStamp(QDateTime::currentDateTime())},
              std::pair{u"has_seen_monetization_piggy_v1"_s, u"true"_s}})
            QVERIFY(QCoro::waitFor(m_app->secureStore().set(key, value)).ok);
    }

    void cleanupTestCase() { m_app.reset(); }

    void floatingPiecesCoverNoControl_data()
    {
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<QSize>("size");
        for (const int width : {420, 1400}) {
            const QSize size(width, width < 768 ? 844 : 900);
            QTest::addRow("communities at %d px", width) << 0 << size;
            QTest::addRow("earnings at %d px", width) << 1 << size;
        }
    }

    // Wherever a home page is scrolled, neither the partner pill (open or collapsed) nor the
    // notification handle lies over a text, picture or control of the page; on the earnings
    // page, a click on "Refresh withdrawals" as near the pill as the page lets it come
    // refreshes the list and does not open the partner hub.
    void floatingPiecesCoverNoControl()
    {
        QFETCH(int, pageIndex);
        QFETCH(QSize, size);
        QmlScene scene(shellScene(), size);
        auto* shell = scene.root()->findChild<HomeShellState*>();
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        // The account of the session alone (nothing saved) is not checked for a partner
        // programme by itself.
        QCoro::waitFor(shell->_checkPartnerStatus());
        QVERIFY(shell->isPartner());
        QQuickItem* layout = scene.item(u"narrowLayout"_s);
        QQuickItem* pill = scene.item(u"partnerPill"_s);
        QQuickItem* handle = scene.item(u"notificationHandle"_s);
        QVERIFY(layout && pill && handle);
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, pageIndex));
        QTRY_COMPARE(layout->property("pagePosition").toReal(), qreal(pageIndex));

        QQuickItem* flick = nullptr;
        if (pageIndex == 0) {
            const std::function<int(QQuickItem*)> cards = [&](QQuickItem* item) {
                int count = item->objectName().startsWith(u"communityCard_"_s) ? 1 : 0;
                for (QQuickItem* child : item->childItems())
                    count += cards(child);
                return count;
            };
            QTRY_VERIFY_WITH_TIMEOUT(
                (flick = visibleBelow(layout, u"communityScroll"_s)) && cards(flick) >= 9, 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((flick = visibleBelow(layout, u"earningsFlick"_s)) &&
                                         visibleBelow(flick, u"withdrawalsRefresh"_s),
                                     20000);
        }
        QVERIFY(waitForRest(layout));
        QVERIFY2(flick->property("contentHeight").toReal() > flick->height(),
                 "the page does not scroll");

        // Top to end, in steps smaller than a row.
        const auto coveredWhileScrolling = [&] {
            const qreal origin = flick->property("originY").toReal();
            const qreal end = origin + flick->property("contentHeight").toReal() - flick->height();
            const QList<Floating> pieces{{u"the partner pill"_s, sceneRect(pill)},
                                         {u"the notification handle"_s, sceneRect(handle)}};
            QStringList covered;
            for (qreal y = origin;; y = std::min(end, y + 20)) {
                flick->setProperty("contentY", y);
                const QRectF view = sceneRect(flick).intersected(sceneRect(layout));
                QStringList here;
                collectCovered(flick, view, pieces, here);
                for (const QString& fault : std::as_const(here))
                    covered.append(fault + u" at scroll "_s + QString::number(y - origin));
                if (y >= end)
                    break;
            }
            flick->setProperty("contentY", origin);
            covered.removeDuplicates();
            return covered.mid(0, 12).join(u'\n');
        };
        QVERIFY(!shell->partnerPillCollapsed());
        QString covered = coveredWhileScrolling();
        QVERIFY2(covered.isEmpty(), qPrintable(u"the open pill:\n"_s + covered));
        QTRY_VERIFY_WITH_TIMEOUT(shell->partnerPillCollapsed(), 15000);
        QVERIFY(waitForRest(pill));
        covered = coveredWhileScrolling();
        QVERIFY2(covered.isEmpty(), qPrintable(u"the collapsed pill:\n"_s + covered));

        // Below the page's end, between the pieces and above the bar, nothing of the page shows
        // (the rows scrolled past the end lie there, at the top of the page).
        QVERIFY(waitForRest(layout));
        const QImage shot = scene.window().grabWindow();
        scene.shoot(u"HomeFloating-foot%1"_s.arg(pageIndex));
        const QRect foot =
            QRectF(
                QPointF(sceneRect(handle).right() + 2, sceneRect(flick).bottom() + 2),
                QPointF(sceneRect(pill).left() - 2, sceneRect(scene.item(u"navBar"_s)).top() - 2))
                .toAlignedRect();
        QVERIFY(foot.height() > 20);
        const QRgb ground = shot.pixel(foot.topLeft());
        QPoint shows(-1, -1);
        for (int y = foot.top(); y <= foot.bottom() && shows.x() < 0; ++y) {
            for (int x = foot.left(); x <= foot.right() && shows.x() < 0; ++x) {
                if (shot.pixel(x, y) != ground)
                    shows = {x, y};
            }
        }
        QVERIFY2(shows.x() < 0,
                 qPrintable(u"the page shows at %1,%2"_s.arg(shows.x()).arg(shows.y())));
        if (pageIndex == 0)
            return;

        // "Refresh withdrawals" brought as near the collapsed pill as the page lets it.
        QQuickItem* refresh = visibleBelow(flick, u"withdrawalsRefresh"_s);
        QVERIFY(refresh);
        const QPointF pillCentre = sceneRect(pill).center();
        const qreal origin = flick->property("originY").toReal();
        const qreal end = origin + flick->property("contentHeight").toReal() - flick->height();
        qreal nearest = origin;
        qreal nearestDistance = std::numeric_limits<qreal>::max();
        for (qreal y = origin; y <= end; y += 2) {
            flick->setProperty("contentY", y);
            if (!sceneRect(flick).contains(sceneRect(refresh)))
                continue;
            const qreal distance = std::abs(sceneRect(refresh).center().y() - pillCentre.y());
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = y;
            }
        }
        QVERIFY(nearestDistance < std::numeric_limits<qreal>::max());
        flick->setProperty("contentY", nearest);
        QVERIFY(waitForRest(layout));
        scene.shoot(u"HomeFloating-refresh"_s);
        auto* dashboard = flick->parentItem()->findChild<ZapScoreContentState*>();
        QVERIFY(dashboard);
        QSignalSpy refreshing(dashboard, &ZapScoreContentState::isRefreshingWithdrawalsChanged);
        QSignalSpy hub(shell, &HomeShellState::partnerDashboardPageRequested);
        const int tabs = shell->tabs()->rowCount();
        scene.click(refresh);
        QTRY_VERIFY(!refreshing.isEmpty());
        QTest::qWait(200);
        QCOMPARE(hub.size(), 0);
        QCOMPARE(shell->tabs()->rowCount(), tabs);
    }
};

QTEST_MAIN(TestHomeFloatingLive)
#include "tst_home_floating_live.moc"
