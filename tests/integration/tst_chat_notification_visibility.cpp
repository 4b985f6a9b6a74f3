/*
 * Checks how notifications and chat presence travel between the app, its host platform and the
 * backend. TestApplication supplies the host channels: calls from the host go in through
 * callFromHost(), answers to the app's own calls are set with setAnswer(), and calls() lists what
 * the host was told. NotificationVisibilityTracker is driven by setting and clearing the active
 * chat and by lifecycle changes, and its presenceWritten signal tells a test when an attempt to
 * write has ended. Only the presence test opens the live backend, inside its own body.
 */
#include "features/chat/screen/notification_visibility_tracker.h"
#include "live_backend.h"
#include "message_collector.h"
#include "test_platform.h"
#include "utils/notification_handler.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;
using Success = NativeChannels::CallResult::Status;

class TestServicesNotifications : public QObject
{
    Q_OBJECT

    std::unique_ptr<LiveBackend> m_backend;

private Q_SLOTS:
    void hostCallsReachTheirCallback_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("delivered"); // which callback, empty: none
        const QVariantMap payload{{u"type"_s, u"mini_chat_message"_s}};
        QTest::newRow("tapped") << u"notificationTapped"_s << QVariant(payload) << u"tap"_s;
        QTest::newRow("in-app") << u"inAppNotification"_s << QVariant(payload) << u"inApp"_s;
        QTest::newRow("reply") << u"notificationInlineReply"_s << QVariant(payload) << u"reply"_s;
        QTest::newRow("other method") << u"somethingElse"_s << QVariant(payload) << QString();
        // A known method is not enough: an argument that is a list or a text instead of a map
        // reaches no callback.
        QTest::newRow("list argument")
            << u"notificationTapped"_s << QVariant(QVariantList{payload}) << QString();
        QTest::newRow("text argument") << u"notificationTapped"_s << QVariant(u"x"_s) << QString();
    }
    void hostCallsReachTheirCallback()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QString, delivered);
        TestApplication app;
        QStringList calls;
        // Makes a callback that notes its own name, so the list shows which of the three ran and
        // how often.
        auto record = [&calls](QString name) {
            return [&calls, name](NotificationPayload) -> QCoro::Task<void> {
                calls.append(name);
                co_return;
            };
        };
        NotificationHandler::listenForNotificationTaps(&app.nativeChannels(), record(u"tap"_s),
                                                       record(u"inApp"_s), record(u"reply"_s));
        const QVariant answer = QCoro::waitFor(
            app.nativeChannels().callFromHost(QString(channels::Notifications), method, argument));
        // The host gets a null answer whether or not a callback took the call.
        QVERIFY(answer.isNull());
        // Comparing the whole list also catches a second callback or a repeated call.
        QCOMPARE(calls, delivered.isEmpty() ? QStringList() : QStringList{delivered});
    }

    void payloadConversion()
    {
        // Values of mixed types become text: the number 42 turns into "42" and a null into an
        // empty string.
        const auto payload =
            NotificationHandler::toPayload(QVariantMap{{u"community_id"_s, 42},
                                                       {u"chat_id"_s, QVariant()},
                                                       {u"reference_id"_s, u"r1"_s},
                                                       {u"body"_s, u"hello"_s}});
        QVERIFY(payload);
        QCOMPARE(payload->value(u"community_id"_s), u"42"_s);
        QVERIFY(payload->contains(u"chat_id"_s)); // present though null: routing keeps it
        // An absent key would give an empty string here too, so it is the contains() check that
        // proves the key was kept.
        QCOMPARE(payload->value(u"chat_id"_s), u""_s);
        QCOMPARE(payload->value(u"body"_s), u"hello"_s);
        // Anything but a map gives no payload at all, which differs from an empty one.
        QCOMPARE(NotificationHandler::toPayload(QVariantList{}), std::nullopt);
    }

    void launchPayloadAndPendingReply()
    {
        TestApplication app;
        auto& host = app.nativeChannels();
        const QString channel = QString(channels::Notifications);
        MessageCollector log(QtInfoMsg);

        // No host side: nothing, one line for the payload, none for the reply.
        QCOMPARE(QCoro::waitFor(NotificationHandler::getNotificationPayload(&host)), std::nullopt);
        QCOMPARE(QCoro::waitFor(NotificationHandler::getPendingInlineReply(&host)), std::nullopt);
        QCoro::waitFor(NotificationHandler::clearPendingInlineReply(&host));
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.messages().first().text.startsWith(
            "[NotificationHandler] getNotificationPayload error: "_L1));

        // Drops the line logged above, so the checks from here on start from an empty log.
        log.clear();
        // A host that answers null simply has no payload, so unlike an absent host it leaves no
        // log line. Success is this file's alias for the status enum, which is why a failure
        // further down reads Success::Error.
        host.setAnswer(channel, u"getNotificationPayload"_s, {Success::Success, QVariant(), {}});
        QCOMPARE(QCoro::waitFor(NotificationHandler::getNotificationPayload(&host)), std::nullopt);
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.joined()));

        // Replaces the null answer set above for the same method.
        host.setAnswer(channel, u"getNotificationPayload"_s,
                       {Success::Success, QVariantMap{{u"community_id"_s, u"c1"_s}}, {}});
        host.setAnswer(channel, u"getPendingInlineReply"_s,
                       {Success::Success, QVariantMap{{u"reply_text"_s, u"hi"_s}}, {}});
        QCOMPARE(QCoro::waitFor(NotificationHandler::getNotificationPayload(&host)),
                 std::optional(NotificationPayload{{u"community_id"_s, u"c1"_s}}));
        QCOMPARE(QCoro::waitFor(NotificationHandler::getPendingInlineReply(&host)),
                 std::optional(NotificationPayload{{u"reply_text"_s, u"hi"_s}}));
        // A failed clear is swallowed: the call still completes and logs nothing.
        host.setAnswer(channel, u"clearPendingInlineReply"_s, {Success::Error, {}, u"boom"_s});
        QCoro::waitFor(NotificationHandler::clearPendingInlineReply(&host));
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.joined()));
    }

    // Presence against the local backend, with a fast heartbeat and a fake clock.
    void presenceFollowsChatsAndLifecycle()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        TestApplication app;
        auto backend = m_backend->makeClient();
        // An id of its own gives each run its own presence row.
        const QString userId = u"presence_"_s + uniqueSuffix();
        // The tracker reads this variable by reference, so moving it changes the time in later
        // writes. It stands above the tracker, as do the other captured locals, so that they
        // outlive it.
        QDateTime clock = QDateTime::fromString(u"2030-01-02T03:04:05.000Z"_s, Qt::ISODateWithMs);
        int lookups = 0;
        // The heartbeat ticks in real time, once a second, while the last_seen it writes comes
        // from the fake clock.
        NotificationVisibilityTracker tracker({
            .services = ServicesContext(backend.get(), nullptr, nullptr, nullptr,
                                        &app.nativeChannels(), nullptr, [&] { return clock; }),
            .savedAccountId = [&]() -> QCoro::Task<QString> {
                ++lookups;
                co_return userId;
            },
            .heartbeatInterval = std::chrono::milliseconds(1000),
        });
        QSignalSpy writes(&tracker, &NotificationVisibilityTracker::presenceWritten);
        // Reads the row as online, chat and time joined by bars, such as
        // "t|chatA|2030-01-02T03:04:05". A null chat shows as "<null>", which tells it from an
        // empty one, and the time is formatted in UTC whatever zone the database session uses.
        const auto row = [&] {
            return m_backend
                ->sql(u"select online, coalesce(current_chat_id, '<null>'), "
                      "to_char(last_seen at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS') "
                      "from user_presence where user_id = '%1'"_s.arg(userId))
                .value();
        };

        tracker.setActiveCommunityChat(u"chatA"_s);
        // The write runs asynchronously, so the row is read only after the signal.
        QTRY_COMPARE(writes.size(), 1);
        QCOMPARE(row(), u"t|chatA|2030-01-02T03:04:05"_s);
        QVERIFY(tracker.heartbeatRunning());

        // 25 seconds after 03:04:05 is 03:04:30, which only a write made after this line can
        // carry.
        clock = clock.addSecs(25);
        QTRY_COMPARE(writes.size(), 2); // a heartbeat tick
        QCOMPARE(row(), u"t|chatA|2030-01-02T03:04:30"_s);

        // B replaces A; closing A then changes nothing.
        tracker.setActiveCommunityChat(u"chatB"_s);
        // At least three, not exactly three, because a heartbeat may add a write of its own.
        QTRY_VERIFY(writes.size() >= 3);
        QTRY_VERIFY(row().startsWith("t|chatB|"_L1));
        tracker.clearActiveCommunityChat(u"chatA"_s);
        QCOMPARE(tracker.activeCommunityId(), std::optional(u"chatB"_s));

        // Background: offline, chat null, no heartbeat; inactive writes nothing.
        tracker.didChangeAppLifecycleState(NotificationVisibilityTracker::LifecycleState::Paused);
        // The heartbeat stops within the call itself, while the row changes only once the write
        // lands.
        QVERIFY(!tracker.heartbeatRunning());
        QTRY_VERIFY(row().startsWith("f|<null>|"_L1));
        QTest::qWait(300); // let the answer of the offline write arrive
        const qsizetype before = writes.size();
        tracker.didChangeAppLifecycleState(NotificationVisibilityTracker::LifecycleState::Inactive);
        QTest::qWait(400);
        QCOMPARE(writes.size(), before);

        // Chat B stayed the active chat throughout the pause, so resuming restores it without
        // another setActiveCommunityChat().
        tracker.didChangeAppLifecycleState(NotificationVisibilityTracker::LifecycleState::Resumed);
        QTRY_VERIFY(row().startsWith("t|chatB|"_L1));
        QVERIFY(tracker.heartbeatRunning());

        // Closing the active chat leaves the same offline row as going to the background.
        tracker.clearActiveCommunityChat(u"chatB"_s);
        QTRY_VERIFY(row().startsWith("f|<null>|"_L1));
        QVERIFY(!tracker.heartbeatRunning());
        QCOMPARE(lookups, 1); // the first id found is kept

        // The host heard set / set / clear, never about the lifecycle.
        QStringList told;
        // Each call becomes "method:chatId". The clear carries no chat id and so ends in a bare
        // colon, and the ignored clear of chat A does not appear.
        for (const auto& call : app.nativeChannels().calls())
            told.append(call.method + u':' + call.argument.toMap().value(u"chatId"_s).toString());
        QCOMPARE(told, (QStringList{u"setActiveChatId:chatA"_s, u"setActiveChatId:chatB"_s,
                                    u"clearActiveChatId:"_s}));

        // Requests made while a write runs collapse into the latest, written after it: the
        // offline state can never be overtaken by an earlier online write.
        QTest::qWait(300);
        // Taken after a pause, so that a write still finishing is not counted with the three
        // requests below.
        const qsizetype settled = writes.size();
        tracker.setActiveCommunityChat(u"chatC"_s);
        tracker.setActiveCommunityChat(u"chatD"_s);
        tracker.didChangeAppLifecycleState(NotificationVisibilityTracker::LifecycleState::Paused);
        // Three requests give two writes: chat C starts the first, and the pause replaces chat D
        // before D is written. With 8 writes before, the count stops at 10.
        QTRY_COMPARE(writes.size(), settled + 2);
        // Leaves time for a third write, which would break the next check.
        QTest::qWait(200);
        QCOMPARE(writes.size(), settled + 2);
        QVERIFY(row().startsWith("f|<null>|"_L1));
    }

    // Two screens of one chat overlap (a tab made anew, a page turned into a tab): the one
    // that went first ending later leaves the chat set by the other.
    void theLatestScreenOfAChatHoldsIt()
    {
        TestApplication app;
        NotificationVisibilityTracker tracker({
            .services = ServicesContext(nullptr, nullptr, nullptr, nullptr, &app.nativeChannels()),
            .savedAccountId = []() -> QCoro::Task<QString> { co_return QString(); },
        });
        // Only the addresses of these two serve, as tokens for the two screens. Their equal values
        // show that the tracker compares the pointers and not what they point to.
        const int first = 0;
        const int second = 0;
        tracker.setActiveCommunityChat(u"c"_s, &first);
        tracker.setActiveCommunityChat(u"c"_s, &second);
        // The chat id matches, but the second screen has taken the chat over, so the first one's
        // clear is ignored.
        tracker.clearActiveCommunityChat(u"c"_s, &first);
        QCOMPARE(tracker.activeCommunityId(), std::optional(u"c"_s));
        QVERIFY(tracker.heartbeatRunning());
        tracker.clearActiveCommunityChat(u"c"_s, &second);
        QCOMPARE(tracker.activeCommunityId(), std::nullopt);
    }

    void presenceWithoutUserIdWritesNothing()
    {
        TestApplication app;
        int lookups = 0;
        // An interval of 25 seconds keeps heartbeat ticks out of this short test, so the attempts
        // counted below come from the two calls alone.
        NotificationVisibilityTracker tracker({
            .services = ServicesContext(nullptr, nullptr, nullptr, nullptr, &app.nativeChannels()),
            .savedAccountId = [&]() -> QCoro::Task<QString> {
                ++lookups;
                co_return QString();
            },
            .heartbeatInterval = std::chrono::milliseconds(25000),
        });
        QSignalSpy writes(&tracker, &NotificationVisibilityTracker::presenceWritten);
        MessageCollector log;
        tracker.setActiveCommunityChat(u"c"_s);
        tracker.didChangeAppLifecycleState(NotificationVisibilityTracker::LifecycleState::Hidden);
        // The signal also ends an attempt that found no user id, so two signals do not mean that
        // anything was stored.
        QTRY_COMPARE(writes.size(), 2);
        // An empty id is not kept, unlike a found one, so an account saved later can still be
        // picked up.
        QCOMPARE(lookups, 2); // each write tries again
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.joined()));
        QCOMPARE(app.nativeChannels().calls().size(), 1); // the host is still told
    }
};

QTEST_MAIN(TestServicesNotifications)
#include "tst_chat_notification_visibility.moc"
