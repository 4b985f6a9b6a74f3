// Realtime channels against the local backend: filtered change events, broadcast, reconnects
// with full re-join, heartbeat loss and server-reported errors.
#include "livebackend.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace supabase;
using namespace std::chrono_literals;

// Drives real clients against the backend held in m_backend and checks what their channels report.
// Rows are written over REST by m_writer, on behalf of the one profile that initTestCase inserts,
// so that step has to succeed before the tests can create communities and messages. Each test
// builds its own clients, collects statuses and events in local lists through callbacks, and polls
// those lists with the QTRY macros because deliveries arrive through the event loop. Dropped
// sockets, silent heartbeats and server errors are provoked through backend hooks that name a
// single topic.
Q_DECLARE_METATYPE(supabase::ChannelStatus)

class TestRealtimeLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the others, and a failure in it keeps the test functions from
    // running.
    void initTestCase();
    void filteredChanges();
    void rejoinAfterDroppedSocket();
    void missedHeartbeatReconnects();
    void broadcastSkipsSender();
    void systemErrorReachesCallback();
    void twoSubscribersOfOneTopic();
    void filterChangedWhileJoined();
    // Qt Test calls this after the last test. Deleting is harmless if m_writer is still null
    // because setup stopped early.
    void cleanupTestCase() { delete m_writer; }

private:
    QString createCommunity();
    QString insertMessage(const QString& community, const QString& text);
    static Realtime::Timing fastTiming();

    // Filled during initTestCase; the tests dereference it without checking.
    std::optional<LiveBackend> m_backend;
    Client* m_writer = nullptr; // makes rows over REST
    // Id of the shared profile: it owns each community and is the sender of each message the tests
    // insert.
    QString m_profile;
};

// Shortens the waits so that a lost connection is noticed and repaired within a test's patience.
// With a heartbeat every 300 ms, a 5000 ms wait spans about 16 intervals. The push timeout stays
// at 3 s because a real server has to answer.
Realtime::Timing TestRealtimeLive::fastTiming()
{
    Realtime::Timing timing;
    timing.heartbeat = 300ms;
    timing.pushTimeout = 3s;
    timing.reconnectDelays = {100ms, 200ms};
    return timing;
}

void TestRealtimeLive::initTestCase()
{
    LIVE_BACKEND_INIT(m_backend);
    m_writer = new Client(m_backend->options());
    // Choosing the id here means it is known without reading the inserted row back.
    m_profile = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(await(m_writer->from(u"profiles"_s)
                      .insert(QJsonObject{{u"id"_s, m_profile},
                                          {u"username"_s, QString(u"rt_"_s + uniqueSuffix())}})
                      .execute())
                .ok());
}

// Inserts a community owned by m_profile and asks for the new row's id in the same request;
// single() makes the reply one object instead of an array, hence toObject(). The unique suffix
// keeps names apart between calls and runs.
QString TestRealtimeLive::createCommunity()
{
    const auto result =
        await(m_writer->from(u"communities"_s)
                  .insert(QJsonObject{{u"owner_id"_s, m_profile},
                                      {u"name"_s, QString(u"rt "_s + uniqueSuffix())}})
                  .select(u"id"_s)
                  .single()
                  .execute());
    return result.value().data.toObject().value("id"_L1).toString();
}

// Writes one text message as m_profile and gives back the id of the new row, which the tests
// compare with the ids arriving in change events.
QString TestRealtimeLive::insertMessage(const QString& community, const QString& text)
{
    const auto result = await(m_writer->from(u"community_messages"_s)
                                  .insert(QJsonObject{{u"community_id"_s, community},
                                                      {u"sender_id"_s, m_profile},
                                                      {u"message_text"_s, text},
                                                      {u"message_type"_s, u"text"_s}})
                                  .select(u"id"_s)
                                  .single()
                                  .execute());
    if (!result.ok())
        qWarning() << "message insert failed:" << result.error().toString();
    return result.value().data.toObject().value("id"_L1).toString();
}

void TestRealtimeLive::filteredChanges()
{
    const QString watched = createCommunity();
    const QString other = createCommunity();
    Client client(m_backend->options());
    QList<ChangeEvent> events;
    QList<ChannelStatus> statuses;
    RealtimeChannel* channel = client.realtime().channel(u"community_messages_"_s + watched);
    channel
        ->onPostgresChanges(
            {u"INSERT"_s, u"public"_s, u"community_messages"_s, u"community_id=eq."_s + watched},
            [&](const ChangeEvent& e) { events << e; })
        ->subscribe([&](ChannelStatus status, const QString&) { statuses << status; });
    // Rows must wait for this status: one inserted before the join is confirmed could go by
    // without an event.
    QTRY_COMPARE(statuses, QList<ChannelStatus>{ChannelStatus::Subscribed});

    // The unwatched community is written first, so an event that slipped past the filter would
    // probably be in the list by the time the wanted one arrives.
    insertMessage(other, u"elsewhere"_s);
    const QString id = insertMessage(watched, u"here"_s);
    QTRY_COMPARE(events.size(), 1);
    QTest::qWait(200); // a late event for the other community would show up now
    QCOMPARE(events.size(), 1);
    const ChangeEvent& change = events.first();
    QCOMPARE(change.eventType, u"INSERT"_s);
    QCOMPARE(change.table, u"community_messages"_s);
    QCOMPARE(change.schema, u"public"_s);
    QCOMPARE(change.newRecord.value("id"_L1).toString(), id);
    QCOMPARE(change.newRecord.value("message_text"_L1).toString(), u"here"_s);
    QVERIFY(!change.commitTimestamp.isEmpty());
    // toJson() has to carry the row under "new" unchanged.
    QCOMPARE(change.toJson().value("new"_L1).toObject(), change.newRecord);

    client.realtime().removeChannel(channel);
    // Compared without waiting, so removeChannel() must report Closed before it returns.
    QCOMPARE(statuses.last(), ChannelStatus::Closed);
}

void TestRealtimeLive::rejoinAfterDroppedSocket()
{
    const QString watched = createCommunity();
    const QString other = createCommunity();
    Client client(m_backend->options());
    client.realtime().setTiming(fastTiming());
    QStringList seen;
    QList<ChannelStatus> statuses;
    const QString topic = u"rejoin_"_s + watched;
    RealtimeChannel* channel = client.realtime().channel(topic);
    channel
        ->onPostgresChanges(
            {u"INSERT"_s, u"public"_s, u"community_messages"_s, u"community_id=eq."_s + watched},
            [&](const ChangeEvent& e) { seen << e.newRecord.value("id"_L1).toString(); })
        ->subscribe([&](ChannelStatus status, const QString&) { statuses << status; });
    QTRY_VERIFY(statuses.contains(ChannelStatus::Subscribed));

    // The caller catches up over REST after each re-join: nothing written meanwhile is lost.
    QStringList caughtUp;
    // The signal belongs to repeated joins, not to the first. The query reads the whole community,
    // so caughtUp may also hold rows that arrive as events.
    connect(channel, &RealtimeChannel::rejoined, this, [&] {
        const auto rows = await(m_writer->from(u"community_messages"_s)
                                    .select(u"id"_s)
                                    .eq(u"community_id"_s, watched)
                                    .execute());
        for (const QJsonValue& row : rows.value().data.toArray())
            caughtUp << row["id"_L1].toString();
    });
    // The spy is in place before the hook runs, so even an immediate disconnect is counted.
    QSignalSpy disconnected(&client.realtime(), &Realtime::disconnected);
    // Scoped to this test's topic: other suites share the backend.
    m_backend->hook("POST", u"realtime/drop_sockets"_s,
                    {{u"topic"_s, QString(u"realtime:"_s + topic)}});
    // Only after the drop is the next row really written while away; earlier, the old socket could
    // still deliver it.
    QTRY_VERIFY(!disconnected.isEmpty());
    const QString whileAway = insertMessage(watched, u"while away"_s);

    QTRY_COMPARE(statuses.count(ChannelStatus::Subscribed), 2);
    QVERIFY(statuses.contains(ChannelStatus::ChannelError));
    // The row may land before or after the server accepts the new join. In the first case the REST
    // query finds it, in the second it comes as an event, so either list will do.
    QTRY_VERIFY(caughtUp.contains(whileAway) || seen.contains(whileAway));

    // The re-join carried the filter again.
    insertMessage(other, u"not for us"_s);
    const QString after = insertMessage(watched, u"after"_s);
    QTRY_VERIFY(seen.contains(after));
    QTest::qWait(200);
    // filter() matches substrings, but these are whole ids, so the count is the number of
    // deliveries. Two would mean the re-join had doubled the binding.
    QCOMPARE(seen.filter(after).size(), 1);
    // A row from the other community would add a third id and fail here, which shows the filter
    // survived the reconnect.
    for (const QString& id : std::as_const(seen))
        QVERIFY(id == after || id == whileAway);
}

void TestRealtimeLive::missedHeartbeatReconnects()
{
    Client client(m_backend->options());
    client.realtime().setTiming(fastTiming());
    QList<ChannelStatus> statuses;
    const QString topic = u"realtime:heartbeat_"_s + uniqueSuffix();
    // channel() adds the prefix itself, so the 9 characters of "realtime:" are cut off, while the
    // hooks below use the full topic.
    client.realtime().channel(topic.mid(9))->subscribe([&](ChannelStatus status, const QString&) {
        statuses << status;
    });
    QTRY_VERIFY(statuses.contains(ChannelStatus::Subscribed));

    QSignalSpy disconnected(&client.realtime(), &Realtime::disconnected);
    m_backend->hook("POST", u"realtime/pause_heartbeat"_s,
                    {{u"paused"_s, true}, {u"topic"_s, topic}});
    // The result is kept instead of checked at once: a failing QTRY macro would leave the function
    // here, with heartbeats still paused on the backend.
    const bool lost = QTest::qWaitFor([&] { return !disconnected.isEmpty(); }, 5000);
    m_backend->hook("POST", u"realtime/pause_heartbeat"_s,
                    {{u"paused"_s, false}, {u"topic"_s, topic}});
    QVERIFY(lost);
    // The second Subscribed can only hold once heartbeats are answered again, which is why they
    // are resumed first.
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(ChannelStatus::Subscribed), 2, 5000);
}

void TestRealtimeLive::broadcastSkipsSender()
{
    const QString name = u"typing:community_"_s + uniqueSuffix();
    Client alice(m_backend->options());
    Client bob(m_backend->options());
    QList<QJsonObject> aliceGot, bobGot;
    int subscribed = 0;
    // Both clients share this counter, so a value of 2 means that sender and receiver have joined.
    // The comparison adds 1 for Subscribed and 0 for other statuses.
    auto onStatus = [&](ChannelStatus status, const QString&) {
        subscribed += status == ChannelStatus::Subscribed;
    };
    // With the acknowledgement on, the send completes with the server's answer; with self off, the
    // sender must not get its own message back.
    RealtimeChannel* aliceChannel = alice.realtime().channel(
        name, {.broadcastSelf = false, .broadcastAck = true, .presenceKey = {}});
    aliceChannel->onBroadcast(u"typing"_s, [&](const QJsonObject& m) { aliceGot << m; })
        ->subscribe(onStatus);
    bob.realtime()
        .channel(name)
        ->onBroadcast(u"typing"_s, [&](const QJsonObject& m) { bobGot << m; })
        ->subscribe(onStatus);
    QTRY_COMPARE(subscribed, 2);

    const auto sent = await(aliceChannel->sendBroadcast(
        u"typing"_s, {{u"user_id"_s, u"alice"_s}, {u"is_typing"_s, true}}));
    QVERIFY2(sent.ok(), qPrintable(sent.error().toString())); // acknowledged by the server
    QTRY_COMPARE(bobGot.size(), 1);
    QCOMPARE(bobGot[0].value("event"_L1).toString(), u"typing"_s);
    QCOMPARE(bobGot[0].value("payload"_L1).toObject().value("user_id"_L1).toString(), u"alice"_s);
    // Bob already has the message, so a short extra wait is enough for an echo to Alice to show
    // itself.
    QTest::qWait(150);
    QVERIFY(aliceGot.isEmpty());

    // This channel is created but not subscribed, so sending on it must come back as a failed
    // result instead of waiting for a join.
    RealtimeChannel* idle = alice.realtime().channel(u"never_joined"_s);
    QVERIFY(!await(idle->sendBroadcast(u"x"_s, {})).ok());
}

void TestRealtimeLive::systemErrorReachesCallback()
{
    const QString name = u"errors_"_s + uniqueSuffix();
    Client client(m_backend->options());
    client.realtime().setTiming(fastTiming());
    QList<std::pair<ChannelStatus, QString>> statuses;
    client.realtime().channel(name)->subscribe([&](ChannelStatus status, const QString& error) {
        statuses.append({status, error});
    });
    QTRY_VERIFY(!statuses.isEmpty());
    QCOMPARE(statuses[0].first, ChannelStatus::Subscribed);

    m_backend->hook(
        "POST", u"realtime/system_error"_s,
        {{u"topic"_s, QString(u"realtime:"_s + name)}, {u"message"_s, u"token expired"_s}});
    // At least two, not exactly two: the automatic re-join may already have added a third entry
    // when the list is polled.
    QTRY_VERIFY(statuses.size() >= 2);
    QCOMPARE(statuses[1].first, ChannelStatus::ChannelError);
    // The message given to the hook must arrive word for word as the callback's second argument.
    QCOMPARE(statuses[1].second, u"token expired"_s);
    QTRY_COMPARE(statuses.last().first, ChannelStatus::Subscribed); // joins again by itself
}

// A screen made again before the old one is gone subscribes the same topic on the same socket:
// the old one's removal must not end the new one's subscription, and a page left on top hands
// the topic back to the one beneath.
void TestRealtimeLive::twoSubscribersOfOneTopic()
{
    const QString name = u"typing:community_"_s + createCommunity();
    Client sender(m_backend->options());
    Client reader(m_backend->options());
    // The sender has its own client, so the reader receives its broadcasts as those of another
    // participant.
    RealtimeChannel* out = sender.realtime().channel(name);
    out->subscribe();
    QTRY_VERIFY(out->isJoined());

    int olderGot = 0, newerGot = 0;
    QList<ChannelStatus> newerStatuses;
    RealtimeChannel* older = reader.realtime().channel(name);
    older->onBroadcast(u"typing"_s, [&](const QJsonObject&) { ++olderGot; })->subscribe();
    QTRY_VERIFY(older->isJoined());
    // Asking again for the same name yields a second channel object. When it joins, it takes the
    // topic over and the older one stops being joined.
    RealtimeChannel* newer = reader.realtime().channel(name);
    QVERIFY(newer != older);
    newer->onBroadcast(u"typing"_s, [&](const QJsonObject&) { ++newerGot; })
        ->subscribe([&](ChannelStatus status, const QString&) { newerStatuses << status; });
    QTRY_VERIFY(newer->isJoined());
    QVERIFY(!older->isJoined());

    // The older owner goes away: the newer keeps the topic and hears the others.
    reader.realtime().removeChannel(older);
    QTRY_VERIFY(newer->isJoined());
    // Still the single Subscribed from its own join: removing the older channel neither closed the
    // newer one nor made it join again.
    QCOMPARE(newerStatuses, QList<ChannelStatus>{ChannelStatus::Subscribed});
    QVERIFY(await(out->sendBroadcast(u"typing"_s, {{u"user_id"_s, u"a"_s}})).ok());
    QTRY_COMPARE(newerGot, 1);
    QCOMPARE(olderGot, 0);

    // A newer page on top leaves: the one beneath joins again and is told it may have missed
    // events.
    RealtimeChannel* top = reader.realtime().channel(name);
    top->subscribe();
    QTRY_VERIFY(top->isJoined());
    // The top channel's join displaces this one. Waiting for that matters, since otherwise the
    // later isJoined() check could pass on the old state.
    QTRY_VERIFY(!newer->isJoined());
    // Created only now, so it counts just the re-join caused by removing the top channel.
    QSignalSpy rejoined(newer, &RealtimeChannel::rejoined);
    reader.realtime().removeChannel(top);
    QTRY_VERIFY(newer->isJoined());
    QCOMPARE(rejoined.size(), 1);
    QVERIFY(await(out->sendBroadcast(u"typing"_s, {{u"user_id"_s, u"b"_s}})).ok());
    // The counter is not reset: one broadcast from before the top channel existed and one after it
    // left make 2.
    QTRY_COMPARE(newerGot, 2);
}

// A joined channel's filter changes: events follow the new filter at once, the status is not
// reported again as a re-join, and the other bindings keep working.
void TestRealtimeLive::filterChangedWhileJoined()
{
    const QString first = createCommunity();
    const QString second = createCommunity();
    Client client(m_backend->options());
    QStringList texts;
    QList<ChannelStatus> statuses;
    RealtimeChannel* channel = client.realtime().channel(u"rebind_"_s + first);
    QSignalSpy rejoined(channel, &RealtimeChannel::rejoined);
    channel
        ->onPostgresChanges(
            {u"INSERT"_s, u"public"_s, u"community_messages"_s,
             u"community_id=in.("_s + first + u')'},
            [&](const ChangeEvent& e) { texts << e.newRecord.value("message_text"_L1).toString(); })
        ->subscribe([&](ChannelStatus status, const QString&) { statuses << status; });
    QTRY_COMPARE(statuses, QList<ChannelStatus>{ChannelStatus::Subscribed});
    // Written before the matching row, so a filter that let it through would put a second text in
    // the list and spoil the comparison.
    insertMessage(second, u"second before"_s);
    insertMessage(first, u"first before"_s);
    QTRY_COMPARE(texts, QStringList{u"first before"_s});

    // Index 0 is the channel's first and only change binding. The two calls follow each other
    // without a wait: the filter goes from the first community to the second alone, then to both,
    // and the last value must win.
    channel->setChangesFilter(0, u"community_id=in.("_s + second + u')');
    channel->setChangesFilter(0, u"community_id=in.("_s + first + u',' + second + u')');
    QTRY_VERIFY(channel->isJoined());
    // The second change waits for the first answer. A probe in the second community is heard
    // once the new filters hold; after that, one in the first once the last one holds.
    const auto heard = [&](const QString& community, const QString& text) {
        insertMessage(community, text);
        return texts.contains(text);
    };
    QTRY_VERIFY_WITH_TIMEOUT(heard(second, u"probe 2"_s), 10000);
    // The middle filter covers the second community alone, so hearing the first again after probe
    // 2 shows that the final filter, with both, is in force.
    QTRY_VERIFY_WITH_TIMEOUT(heard(first, u"probe 1"_s), 10000);
    insertMessage(second, u"second after"_s);
    QTRY_VERIFY(texts.contains(u"second after"_s));
    QCOMPARE(rejoined.size(), 0);
    QCOMPARE(statuses, QList<ChannelStatus>{ChannelStatus::Subscribed});
}

// Provides a QCoreApplication, so sockets and timers have an event loop without needing a display.
QTEST_GUILESS_MAIN(TestRealtimeLive)
#include "tst_realtime_live.moc"
