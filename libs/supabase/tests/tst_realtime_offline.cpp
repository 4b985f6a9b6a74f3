// The realtime client against a scripted Phoenix peer: join configuration, re-join after a lost
// socket, heartbeat loss, binding mismatches, refused and unanswered joins, token pushes.
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace supabase;
using namespace std::chrono_literals;

namespace {

// Checks the realtime client without a backend, by connecting it to a local WebSocket server that
// speaks just enough of the Phoenix protocol. The server decodes each text message, records it in
// received, then answers heartbeats and joins as the public switches tell it; the tests read the
// record to see what the client sent and use pushToAll to send it events. Server and tests share
// one thread, so answers go out only while a QTRY macro or another wait runs the event loop, and a
// switch set between waits applies to the messages handled next.
class FakePhoenix : public QObject
{
    Q_OBJECT
public:
    // Ok returns the requested bindings with ids, Mismatch returns them with another table, Refuse
    // answers with an error, and Silent sends nothing so that the client's push timeout decides.
    enum class JoinAnswer { Ok, Mismatch, Refuse, Silent };

    FakePhoenix() : m_server(u"fake"_s, QWebSocketServer::NonSecureMode)
    {
        // No port is given, so the system picks a free one and url() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                m_sockets.append(socket);
                connect(socket, &QWebSocket::textMessageReceived, this,
                        [this, socket](const QString& text) { receive(socket, text); });
                // A closed socket only leaves the list. It remains a child of the fake and is
                // freed along with it.
                connect(socket, &QWebSocket::disconnected, this,
                        [this, socket] { m_sockets.removeOne(socket); });
            }
        });
    }

    ~FakePhoenix() override
    {
        // Sockets report their disconnect while dying: they must not reach a half-gone fake.
        const QList<QWebSocket*> sockets = std::exchange(m_sockets, {});
        for (QWebSocket* socket : sockets) {
            disconnect(socket, nullptr, this, nullptr);
            delete socket;
        }
    }

    // The client takes an http base address and works out the socket address from it.
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }
    void dropAll()
    {
        for (QWebSocket* socket : std::as_const(m_sockets))
            socket->abort();
    }
    // Sends the message as it stands to each connected client; its topic and ids decide which
    // channel and binding react.
    void pushToAll(const phoenix::Message& message)
    {
        for (QWebSocket* socket : std::as_const(m_sockets))
            socket->sendTextMessage(QString::fromUtf8(message.encode()));
    }

    JoinAnswer joinAnswer = JoinAnswer::Ok;
    // While set, heartbeats are still recorded but get no reply.
    bool heartbeatPaused = false;
    // Messages from all connections in order of arrival. It is not cleared when a socket drops, so
    // joins from before and after a reconnect can be compared.
    QList<phoenix::Message> received;
    QList<phoenix::Message> joins() const
    {
        QList<phoenix::Message> out;
        for (const auto& m : received)
            if (m.event == phoenix::kJoin)
                out << m;
        return out;
    }

private:
    void receive(QWebSocket* socket, const QString& text)
    {
        const auto message = phoenix::Message::decode(text.toUtf8());
        // Text that does not decode is ignored and not recorded.
        if (!message)
            return;
        received << *message;
        // Echoes the topic, ref and join ref of the request, by which the client can match the
        // answer to its push.
        auto reply = [&](const QJsonObject& payload) {
            socket->sendTextMessage(QString::fromUtf8(phoenix::Message{
                message->topic, u"phx_reply"_s, payload, message->ref, message->joinRef}
                                                          .encode()));
        };
        // Only heartbeats and joins get an answer. Other events, such as token or presence pushes,
        // are recorded and left open.
        if (message->event == phoenix::kHeartbeat) {
            if (!heartbeatPaused)
                reply({{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject()}});
        } else if (message->event == phoenix::kJoin) {
            QJsonArray bindings = message->payload["config"_L1]["postgres_changes"_L1].toArray();
            for (qsizetype i = 0; i < bindings.size(); ++i) {
                QJsonObject binding = bindings[i].toObject();
                // Ids follow the order of the request: the first binding becomes 1000, the second
                // 1001. The tests address bindings by these numbers.
                binding[u"id"_s] = 1000 + i;
                // The reply still says ok, so the client has to find the difference by comparing
                // the bindings itself.
                if (joinAnswer == JoinAnswer::Mismatch)
                    binding[u"table"_s] = u"other"_s;
                // toObject() gave a copy, so the changed binding must be written back into the
                // array.
                bindings[i] = binding;
            }
            if (joinAnswer == JoinAnswer::Ok || joinAnswer == JoinAnswer::Mismatch)
                reply({{u"status"_s, u"ok"_s},
                       {u"response"_s, QJsonObject{{u"postgres_changes"_s, bindings}}}});
            else if (joinAnswer == JoinAnswer::Refuse)
                reply({{u"status"_s, u"error"_s},
                       {u"response"_s, QJsonObject{{u"reason"_s, u"Unauthorized"_s}}}});
        }
    }

    QWebSocketServer m_server;
    QList<QWebSocket*> m_sockets;
};

// Without automatic refresh, the token changes only when a test changes it. The key also serves as
// the access token until another is set.
ClientOptions optionsFor(const QUrl& url)
{
    ClientOptions o;
    o.url = url;
    o.anonKey = u"anon-key"_s;
    o.autoRefreshToken = false;
    return o;
}

// An unanswered push gives up after 300 ms and a reconnect starts within about 100 ms, so failures
// and recoveries fit well inside the default QTRY wait.
Realtime::Timing fast()
{
    Realtime::Timing timing;
    timing.heartbeat = 100ms;
    timing.pushTimeout = 300ms;
    timing.reconnectDelays = {50ms, 100ms};
    return timing;
}

// Builds a change event addressed to one binding id. The table is "messages" whatever the id, and
// each event carries both a new row, m1, and an old row, m0, so a test can tell which of the two
// was read. The refs stay empty because this is a server push and not a reply.
phoenix::Message change(const QString& topic, qint64 id, const QString& type)
{
    const QJsonObject data{{u"schema"_s, u"public"_s},
                           {u"table"_s, u"messages"_s},
                           {u"commit_timestamp"_s, u"2025-01-01T12:00:00.123Z"_s},
                           {u"type"_s, type},
                           {u"record"_s, QJsonObject{{u"id"_s, u"m1"_s}}},
                           {u"old_record"_s, QJsonObject{{u"id"_s, u"m0"_s}}},
                           {u"errors"_s, QJsonValue::Null}};
    return {topic, u"postgres_changes"_s, {{u"ids"_s, QJsonArray{id}}, {u"data"_s, data}}, {}, {}};
}

} // namespace

// Lets the status be stored in a test data column and fetched again in joinFailures.
Q_DECLARE_METATYPE(supabase::ChannelStatus)

class TestRealtimeOffline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void joinConfigAndDispatch();
    void rejoinsWithFullConfigAfterDrop();
    void missedHeartbeatReconnects();
    void joinFailures_data();
    void joinFailures();
    void tokenPushedToJoinedChannels();
    void destroyingClientWithLiveChannel();
};

void TestRealtimeOffline::joinConfigAndDispatch()
{
    FakePhoenix server;
    Client client(optionsFor(server.url()));
    QList<ChangeEvent> inserts, any;
    QList<ChannelStatus> statuses;
    RealtimeChannel* channel = client.realtime().channel(u"room:42"_s);
    channel
        ->onPostgresChanges({u"INSERT"_s, u"public"_s, u"messages"_s, u"room_id=eq.42"_s},
                            [&](const ChangeEvent& e) { inserts << e; })
        ->onPostgresChanges({u"*"_s, u"public"_s, u"reactions"_s, {}},
                            [&](const ChangeEvent& e) { any << e; })
        ->subscribe([&](ChannelStatus s, const QString&) { statuses << s; });
    QTRY_COMPARE(statuses, QList<ChannelStatus>{ChannelStatus::Subscribed});

    const phoenix::Message join = server.joins().first();
    QCOMPARE(join.topic, u"realtime:room:42"_s);
    // A join starts its own reference, so both refs are the same.
    QCOMPARE(join.ref, join.joinRef);
    const QJsonObject config = join.payload["config"_L1].toObject();
    QCOMPARE(config["broadcast"_L1].toObject(),
             (QJsonObject{{u"ack"_s, false}, {u"self"_s, false}}));
    // The second binding was given an empty filter, and the key must then be left out instead of
    // being sent empty.
    QCOMPARE(config["postgres_changes"_L1].toArray(),
             (QJsonArray{QJsonObject{{u"event"_s, u"INSERT"_s},
                                     {u"schema"_s, u"public"_s},
                                     {u"table"_s, u"messages"_s},
                                     {u"filter"_s, u"room_id=eq.42"_s}},
                         QJsonObject{{u"event"_s, u"*"_s},
                                     {u"schema"_s, u"public"_s},
                                     {u"table"_s, u"reactions"_s}}}));
    QCOMPARE(join.payload["access_token"_L1].toString(), u"anon-key"_s);

    // Events go to the bindings whose server id they name, filtered by event type.
    server.pushToAll(change(channel->topic(), 1000, u"INSERT"_s));
    server.pushToAll(change(channel->topic(), 1000, u"UPDATE"_s)); // binding is INSERT only
    server.pushToAll(change(channel->topic(), 1001, u"DELETE"_s));
    // The DELETE was sent last on the same socket, so once it is here the two events before it
    // have been handled. A single insert then proves that the UPDATE was dropped.
    QTRY_COMPARE(any.size(), 1);
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(inserts[0].newRecord.value("id"_L1).toString(), u"m1"_s);
    QCOMPARE(inserts[0].commitTimestamp, u"2025-01-01T12:00:00.123Z"_s);
    QCOMPARE(any[0].eventType, u"DELETE"_s);
    QCOMPARE(any[0].oldRecord.value("id"_L1).toString(), u"m0"_s);
}

void TestRealtimeOffline::rejoinsWithFullConfigAfterDrop()
{
    FakePhoenix server;
    Client client(optionsFor(server.url()));
    client.realtime().setTiming(fast());
    QList<ChannelStatus> statuses;
    RealtimeChannel* channel = client.realtime().channel(u"mini_chat_1"_s);
    channel->onPostgresChanges({u"INSERT"_s, u"public"_s, u"messages"_s, u"chat_id=eq.1"_s},
                               [](const ChangeEvent&) {});
    channel->onBroadcast(u"typing"_s, [](const QJsonObject&) {});
    channel->subscribe([&](ChannelStatus s, const QString&) { statuses << s; });
    QTRY_COMPARE(statuses.size(), 1);
    QSignalSpy rejoined(channel, &RealtimeChannel::rejoined);
    QCOMPARE(rejoined.size(), 0); // the first join is not a re-join

    server.dropAll();
    // Three statuses are expected: Subscribed from the first join, ChannelError from the lost
    // socket and Subscribed from the new join.
    QTRY_COMPARE(statuses.size(), 3);
    QCOMPARE(statuses, (QList<ChannelStatus>{ChannelStatus::Subscribed, ChannelStatus::ChannelError,
                                             ChannelStatus::Subscribed}));
    QCOMPARE(rejoined.size(), 1);
    const auto joins = server.joins();
    QCOMPARE(joins.size(), 2);
    // The new connection knows nothing of the old one, so the join must repeat the change filter
    // and the broadcast settings in full.
    QCOMPARE(joins[1].payload["config"_L1], joins[0].payload["config"_L1]);
    // A new join ref keeps answers to the old join apart from those to the new one.
    QVERIFY(joins[1].joinRef != joins[0].joinRef);
}

void TestRealtimeOffline::missedHeartbeatReconnects()
{
    FakePhoenix server;
    Client client(optionsFor(server.url()));
    client.realtime().setTiming(fast());
    int subscribed = 0;
    client.realtime().channel(u"hb"_s)->subscribe(
        [&](ChannelStatus s, const QString&) { subscribed += s == ChannelStatus::Subscribed; });
    QTRY_COMPARE(subscribed, 1);
    // With a heartbeat every 100 ms, this spans about three rounds. A needless reconnect would
    // join again and raise the count above 1.
    QTest::qWait(350); // answered heartbeats keep the socket
    QCOMPARE(subscribed, 1);

    QSignalSpy lost(&client.realtime(), &Realtime::disconnected);
    // The next heartbeat stays unanswered, and the client itself must then give up the connection,
    // since the fake does not close it.
    server.heartbeatPaused = true;
    QTRY_COMPARE(lost.size(), 1);
    // Answers resume as soon as the loss is seen; otherwise the new connection would be given up
    // in the same way.
    server.heartbeatPaused = false;
    QTRY_COMPARE(subscribed, 2);
}

// The answer travels as an int because JoinAnswer has no metatype declaration, and joinFailures
// casts it back.
void TestRealtimeOffline::joinFailures_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<ChannelStatus>("status");
    QTest::addColumn<QString>("error");
    // This text comes from the client, as the fake's reply reports success.
    QTest::newRow("mismatch")
        << int(FakePhoenix::JoinAnswer::Mismatch) << ChannelStatus::ChannelError
        << u"mismatch between server and client bindings for postgres changes"_s;
    // The text is the reason field of the error reply.
    QTest::newRow("refused") << int(FakePhoenix::JoinAnswer::Refuse) << ChannelStatus::ChannelError
                             << u"Unauthorized"_s;
    // A timeout has no server message to pass on, so the error is empty.
    QTest::newRow("silent") << int(FakePhoenix::JoinAnswer::Silent) << ChannelStatus::TimedOut
                            << QString();
}

void TestRealtimeOffline::joinFailures()
{
    QFETCH(int, answer);
    QFETCH(ChannelStatus, status);
    QFETCH(QString, error);
    FakePhoenix server;
    // Must be set before the client joins, because the fake reads it when the join arrives.
    server.joinAnswer = FakePhoenix::JoinAnswer(answer);
    Client client(optionsFor(server.url()));
    client.realtime().setTiming(fast());
    QList<std::pair<ChannelStatus, QString>> statuses;
    client.realtime()
        .channel(u"x"_s)
        ->onPostgresChanges({u"INSERT"_s, u"public"_s, u"messages"_s, {}},
                            [](const ChangeEvent&) {})
        ->subscribe([&](ChannelStatus s, const QString& e) {
            statuses.append({s, e});
        });
    QTRY_VERIFY(!statuses.isEmpty());
    // Only the first report is checked, as a later attempt may add more entries.
    QCOMPARE(statuses[0].first, status);
    QCOMPARE(statuses[0].second, error);
}

void TestRealtimeOffline::tokenPushedToJoinedChannels()
{
    FakePhoenix server;
    Client client(optionsFor(server.url()));
    int subscribed = 0;
    client.realtime().channel(u"a"_s)->subscribe(
        [&](ChannelStatus s, const QString&) { subscribed += s == ChannelStatus::Subscribed; });
    QTRY_COMPARE(subscribed, 1);
    client.realtime().setAccessToken(u"fresh-token"_s);
    // The record also holds the join and possibly heartbeats, so the push is searched for by
    // event, topic and token instead of by position.
    QTRY_VERIFY(std::any_of(server.received.begin(), server.received.end(), [](const auto& m) {
        return m.event == "access_token"_L1 && m.topic == "realtime:a"_L1 &&
               m.payload["access_token"_L1].toString() == "fresh-token"_L1;
    }));
    // Later joins carry it too.
    client.realtime().channel(u"b"_s)->subscribe();
    QTRY_COMPARE(server.joins().size(), 2);
    QCOMPARE(server.joins()[1].payload["access_token"_L1].toString(), u"fresh-token"_s);

    // Signing out hands the joined channels back to the anon key.
    QVERIFY(await(client.auth().signOut()).ok());
    // Channel b joined with the fresh token, so an access_token push with the anon key on its
    // topic must come from signing out.
    QTRY_VERIFY(std::any_of(server.received.begin(), server.received.end(), [](const auto& m) {
        return m.event == "access_token"_L1 && m.topic == "realtime:b"_L1 &&
               m.payload["access_token"_L1].toString() == "anon-key"_L1;
    }));
}

void TestRealtimeOffline::destroyingClientWithLiveChannel()
{
    // The fake is declared in the test and so outlives the client, which is deleted by hand below.
    FakePhoenix server;
    auto* client = new Client(optionsFor(server.url()));
    int subscribed = 0;
    RealtimeChannel* channel = client->realtime().channel(u"d"_s);
    channel->subscribe(
        [&](ChannelStatus s, const QString&) { subscribed += s == ChannelStatus::Subscribed; });
    QTRY_COMPARE(subscribed, 1);
    bool resumed = false;
    // The channel and flag are passed as parameters because a coroutine copies those into its
    // frame, where they last across the suspension. Captures would live in the lambda object
    // instead.
    auto pending = [](RealtimeChannel* c, bool* flag) -> QCoro::Task<void> {
        QJsonObject meta;
        meta.insert(QStringLiteral("online"), true);
        co_await c->track(meta); // the fake never answers presence pushes
        *flag = true;
    };
    // The task starts running at once and stops at co_await; dropping the returned object does not
    // cancel it.
    pending(channel, &resumed);
    // The client goes away while its channel is joined and a push still waits for an answer.
    delete client;
    // Gives late timers and socket events a chance to run after the deletion. The flag is still in
    // scope here, so a wrongly resumed coroutine would set it and be noticed.
    QTest::qWait(400);
    QVERIFY(!resumed);
}

QTEST_GUILESS_MAIN(TestRealtimeOffline)
#include "tst_realtime_offline.moc"
