#include "application.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// The visible item below `from` with the object name.
QQuickItem* visibleNamed(QQuickItem* from, const QString& name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = visibleNamed(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* currentPage(QmlScene& scene)
{
    auto* stack = scene.item(u"stack"_s);
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

// The item below `from` whose Accessible.name or text is `text`.
QQuickItem* itemWithText(QQuickItem* from, const QString& text)
{
    if (!from)
        return nullptr;
    if (from->property("text").toString() == text && from->isVisible())
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

// The inbox and forward screens as the program shows them, on a signed-in application against
// the local backend: tiles read and delete, follow requests accept, communities are ticked and
// the message forwarded.
class TestInboxViewsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_userId;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_userId = signInNewProfile(*m_backend, m_app->app());
        QVERIFY(!m_userId.isEmpty());
    }

    void cleanupTestCase() { m_app.reset(); }

    // A tap reads a tile, a mouse swipe deletes one, "Accept" takes a request; every badge kind
    // and the requests are on screen.
    void inboxTilesAndRequests()
    {
        const QString fan = m_backend->createProfileOrWarn();
        sql(u"INSERT INTO public.followers (follower_id, following_id, status) "
            "VALUES ('%1', '%2', 'pending')"_s.arg(fan, m_userId));
        const QString read =
            sql(u"INSERT INTO public.notifications (receiver_id, type, message, created_at) VALUES "
                "('%1', 'mention', 'ben: are you coming tonight?', now() - interval '5 minutes') "
                "RETURNING id"_s.arg(m_userId));
        sql(u"INSERT INTO public.communities_notifier (creator_id, title, message, sender_name, "
            "community_name, created_at) VALUES "
            "('%1', 'New member joined', 'chloe joined the Lounge', 'chloe', 'Lounge', "
            "now() - interval '2 hours'), "
            "('%1', '💧 New drop in Night Owls', 'ben posted a drop', 'ben', NULL, "
            "now() - interval '3 days'), "
            "('%1', 'A member left', 'emma left', 'emma', 'Design Circle', "
            "now() - interval '10 days'), "
            "('%1', 'Security alert', 'New login from a desktop', 'Korvantis', NULL, "
            "now() - interval '40 days')"_s.arg(m_userId));
        const QString doomed = sql(
            u"INSERT INTO public.communities_notifier (creator_id, title, message, sender_name, "
            "created_at) VALUES ('%1', 'Follow request', 'dev wants to follow you', 'dev', "
            "now() - interval '1 day') RETURNING id"_s.arg(m_userId));

        for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
            MessageCollector warnings(QtWarningMsg);
            QmlScene scene(routeScene(u"features/inbox/InboxScreen.qml"_s, u"{}"_s), size,
                           &warnings);
            QTRY_VERIFY_WITH_TIMEOUT(
                scene.item(u"inboxList"_s) && scene.item(u"inboxList"_s)->isVisible(), 10000);
            auto* list = scene.item(u"inboxList"_s);
            QTRY_COMPARE(list->property("count").toInt(), 6);
            QTRY_VERIFY(itemWithText(list, u"Accept"_s));
            QTest::qWait(200); // pictures and layout settle for the picture
            scene.shoot(u"InboxScreen"_s);
            QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        }

        MessageCollector warnings(QtWarningMsg);
        QmlScene scene(routeScene(u"features/inbox/InboxScreen.qml"_s, u"{}"_s), {390, 844},
                       &warnings);
        QTRY_VERIFY_WITH_TIMEOUT(
            scene.item(u"inboxList"_s) && scene.item(u"inboxList"_s)->isVisible(), 10000);
        auto* list = scene.item(u"inboxList"_s);
        QTRY_COMPARE(list->property("count").toInt(), 6);

        // Tap the newest tile: it is read in the backend.
        QQuickItem* newest = itemWithText(list, u"ben: are you coming tonight?"_s);
        QVERIFY(newest);
        scene.click(newest);
        QTRY_COMPARE_WITH_TIMEOUT(
            sql(u"SELECT is_read FROM public.notifications WHERE id = '%1'"_s.arg(read)), u"t"_s,
            5000);

        // Drag the request tile to the left with the mouse: it goes.
        QQuickItem* label = itemWithText(list, u"dev wants to follow you"_s);
        QVERIFY(label);
        QQuickItem* tile = label;
        while (tile && !tile->inherits("QQuickSwipeDelegate"))
            tile = tile->parentItem();
        QVERIFY(tile);
        const QPoint start = scene.centre(tile) + QPoint(tile->width() / 4, 0);
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(&scene.window(), start - QPoint(step * 30, 0), 10);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, start - QPoint(360, 0), 10);
        QTRY_COMPARE_WITH_TIMEOUT(
            sql(u"SELECT count(*) FROM public.communities_notifier WHERE id = '%1'"_s.arg(doomed)),
            u"0"_s, 5000);
        QTRY_COMPARE(list->property("count").toInt(), 5);

        // Accept the request.
        QQuickItem* accept = itemWithText(list, u"Accept"_s);
        QVERIFY(accept);
        scene.click(accept);
        QTRY_COMPARE_WITH_TIMEOUT(sql(u"SELECT status FROM public.followers WHERE follower_id = "
                                      "'%1' AND following_id = '%2'"_s.arg(fan, m_userId)),
                                  u"accepted"_s, 5000);
        QTRY_VERIFY(!itemWithText(list, u"Accept"_s));

        // Hovering a tile shows its delete button; a click on it deletes the row.
        QQuickItem* emma = itemWithText(list, u"emma left"_s);
        QVERIFY(emma);
        QTest::mouseMove(&scene.window(), scene.centre(emma));
        QQuickItem* deleteButton = nullptr;
        QTRY_VERIFY((deleteButton = visibleNamed(list, u"deleteNotificationButton"_s)));
        scene.click(deleteButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            sql(u"SELECT count(*) FROM public.communities_notifier "
                "WHERE creator_id = '%1' AND message = 'emma left'"_s.arg(m_userId)),
            u"0"_s, 5000);
        QTRY_COMPARE(list->property("count").toInt(), 4);

        // Pulling the list down past its top reloads it: a changed text shows.
        sql(u"UPDATE public.notifications SET message = 'ben: see you there' WHERE id = '%1'"_s.arg(
            read));
        QTRY_VERIFY(!list->property("moving").toBool());
        const QPoint top = scene.centre(list) - QPoint(0, int(list->height() / 3));
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, top);
        for (int step = 1; step <= 15; ++step)
            QTest::mouseMove(&scene.window(), top + QPoint(0, step * 20), 10);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, top + QPoint(0, 300), 10);
        QTRY_VERIFY_WITH_TIMEOUT(itemWithText(list, u"ben: see you there"_s), 10000);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The header card always stands; its "all caught up" line only while nothing is unread.
    void headerLineOnlyWhenCaughtUp()
    {
        sql(u"DELETE FROM public.notifications WHERE receiver_id = '%1'; "
            "DELETE FROM public.communities_notifier WHERE creator_id = '%1'; SELECT 1"_s.arg(
                m_userId));
        MessageCollector warnings(QtWarningMsg);
        QmlScene scene(routeScene(u"features/inbox/InboxScreen.qml"_s, u"{}"_s), {390, 844},
                       &warnings);
        QTRY_VERIFY_WITH_TIMEOUT(
            scene.item(u"inboxList"_s) && scene.item(u"inboxList"_s)->isVisible(), 10000);
        auto* list = scene.item(u"inboxList"_s);
        const QString caughtUp = u"You're all caught up"_s;
        QTRY_VERIFY(itemWithText(list, caughtUp));

        const QString unread =
            sql(u"INSERT INTO public.notifications (receiver_id, type, message) VALUES "
                "('%1', 'mention', 'zoe: new here?') RETURNING id"_s.arg(m_userId));
        QQuickItem* card = visibleNamed(list, u"inboxHeaderCard"_s);
        QVERIFY(card);
        scene.click(card); // reloads
        QTRY_VERIFY_WITH_TIMEOUT(itemWithText(list, u"zoe: new here?"_s), 10000);
        QVERIFY(visibleNamed(list, u"inboxHeaderCard"_s));
        QVERIFY(!itemWithText(list, caughtUp));

        // Reading the tile makes the line true again.
        scene.click(itemWithText(list, u"zoe: new here?"_s));
        QTRY_COMPARE_WITH_TIMEOUT(
            sql(u"SELECT is_read FROM public.notifications WHERE id = '%1'"_s.arg(unread)), u"t"_s,
            5000);
        QTRY_VERIFY(itemWithText(list, caughtUp));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Ticking two communities and pressing the button forwards the message and closes the page.
    void forwardScreen()
    {
        const QString owner = m_backend->createProfileOrWarn();
        QStringList ids;
        for (const QString& name : {u"Night Owls"_s, u"Korvantis Lounge"_s, u"Design Circle"_s}) {
            const QString id = createCommunity(*m_backend, owner, {m_userId}, name);
            ids.append(id);
        }
        const QString payload =
            uR"({ payload: { messageText: "See you all at the meetup on Friday!", files: [], mimeType: "text/plain" } })"_s;

        for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
            QmlScene scene(routeScene(u"features/forward/MessageForwardScreen.qml"_s, payload),
                           size);
            QTRY_VERIFY_WITH_TIMEOUT(scene.item(u"forwardCommunityList"_s) &&
                                         scene.item(u"forwardCommunityList"_s)->isVisible(),
                                     10000);
            QTRY_VERIFY(itemWithText(scene.item(u"forwardCommunityList"_s), u"Night Owls"_s));
            QQuickItem* tile = itemWithText(scene.item(u"forwardCommunityList"_s), u"Night Owls"_s);
            scene.click(tile);
            QTest::qWait(400); // the bottom bar grows
            scene.shoot(u"MessageForwardScreen"_s);
            QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        }

        QmlScene scene(routeScene(u"features/forward/MessageForwardScreen.qml"_s, payload));
        QTRY_VERIFY_WITH_TIMEOUT(scene.item(u"forwardCommunityList"_s) &&
                                     scene.item(u"forwardCommunityList"_s)->isVisible(),
                                 10000);
        auto* list = scene.item(u"forwardCommunityList"_s);
        for (const QString& name : {u"Design Circle"_s, u"Night Owls"_s}) {
            QTRY_VERIFY(itemWithText(list, name));
            QQuickItem* tile = itemWithText(list, name);
            scene.click(tile);
        }
        QQuickItem* button = scene.item(u"forwardButton"_s);
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible() && button->height() > 0);
        QTest::qWait(300); // the bar's growth ends
        scene.click(button);
        QTRY_COMPARE_WITH_TIMEOUT(currentPage(scene)->objectName(), QString(), 10000);
        QCOMPARE(sql(u"SELECT count(*) FROM public.community_messages WHERE sender_id = '%1' "
                     "AND is_forwarded AND message_text = 'See you all at the meetup on Friday!' "
                     "AND community_id IN ('%2', '%3')"_s.arg(m_userId, ids[0], ids[2])),
                 u"2"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestInboxViewsLive)
#include "tst_inbox_views_live.moc"
