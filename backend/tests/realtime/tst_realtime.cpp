// Realtime over the running local backend: a plain websocket speaking Phoenix 1.0.0.
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <memory>

using namespace Qt::StringLiterals;
using namespace realtime_test;

namespace {

// Gives 12 hexadecimal digits. With a letter prefix they form an SQL identifier that needs no
// quotes, and they keep tables and topics apart from those of other runs on the shared database.
QString uniqueName()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The filter key is left out when empty rather than sent as an empty string.
// joinRepliesWithBindingIds compares the server's echo with this exact object, so an extra key
// here would change what it expects.
QJsonObject binding(const QString& event, const QString& table, const QString& filter = {})
{
    QJsonObject object{{u"event"_s, event}, {u"schema"_s, u"public"_s}, {u"table"_s, table}};
    if (!filter.isEmpty())
        object.insert(u"filter"_s, filter);
    return object;
}

// By default a sender neither hears its own broadcasts nor gets a reply to them, and presence is
// off. Tests that count on silence or on an acknowledgement depend on these flags.
QJsonObject config(const QJsonArray& bindings, bool self = false, bool ack = false,
                   bool presence = false)
{
    return QJsonObject{{u"broadcast"_s, QJsonObject{{u"ack"_s, ack}, {u"self"_s, self}}},
                       {u"presence"_s, QJsonObject{{u"key"_s, u""_s}, {u"enabled"_s, presence}}},
                       {u"postgres_changes"_s, bindings},
                       {u"private"_s, false}};
}

// Looks at the event only, not the topic, so a test with two channels on one socket has to check
// the topic itself.
bool isChange(const QJsonObject& frame)
{
    return frame[u"event"_s] == u"postgres_changes"_s;
}

// A missing level reads as an empty string. The empty object that join returns on a timeout
// therefore equals neither "ok" nor "error", and the comparison fails.
QString status(const QJsonObject& reply)
{
    return reply[u"payload"_s][u"status"_s].toString();
}

QString reason(const QJsonObject& reply)
{
    return reply[u"payload"_s][u"response"_s][u"reason"_s].toString();
}

} // namespace

// Runs its slots in declaration order against one shared backend, with initTestCase first and
// cleanupTestCase last. A slot ending in _data supplies the rows for the slot it is named after.
// The tables are shared by the tests, so rows from earlier tests are still there, but a socket
// receives changes only while its own test holds it. Unique topics, ids and rooms keep the tests
// apart.
class RealtimeTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PhoenixSocket> connectSocket(const QString& query = {});
    // Joins with the given bindings and waits for the database subscription.
    std::unique_ptr<PhoenixSocket> subscribe(const QString& topic, const QJsonArray& bindings,
                                             const QString& accessToken = {});

    Backend m_backend;
    Database m_db;
    QString m_table;   // readable by anon and authenticated
    QString m_hidden;  // readable by authenticated only
    QString m_private; // row-level security: each row readable by its owner only

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void clientTablesAreTracked();
    void joinRepliesWithBindingIds();
    void joinRejectsBadConfig_data();
    void joinRejectsBadConfig();
    void missingTableOrColumnIsASystemError_data();
    void missingTableOrColumnIsASystemError();
    void insertCarriesWholeRow();
    void filtersSelectRows_data();
    void filtersSelectRows();
    void updateAndDeleteCarryOldRow();
    void deliveryFollowsTableGrants();
    void deliveryFollowsRowSecurity();
    void broadcastRelay_data();
    void broadcastRelay();
    void broadcastAcrossVersions_data();
    void broadcastAcrossVersions();
    void oversizedFrameClosesSocket();
    void channelsPerSocketAreCapped();
    void joinFloodIsThrottled();
    void presenceTrackAndUntrack();
    void heartbeatIsAnswered();
    void invalidAccessTokenClosesChannel();
    void expiredAccessTokenClosesChannel();
    void endedSessionTokenIsRefused();
    void leaveStopsDelivery();
    void malformedFrames_data();
    void malformedFrames();
    void binaryFrameClosesSocket();
    void connectNeedsValidApiKey_data();
    void connectNeedsValidApiKey();
    void serializerVersion2();
    void systemErrorHook();
};

// A query given here replaces the default one completely, so it must bring its own apikey and vsn.
// Null means that the handshake failed; a refused key can still yield a socket, as
// connectNeedsValidApiKey shows.
std::unique_ptr<PhoenixSocket> RealtimeTest::connectSocket(const QString& query)
{
    auto socket = std::make_unique<PhoenixSocket>();
    const QString fullQuery =
        query.isEmpty() ? u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey) : query;
    if (!socket->open(m_backend.socketUrl(fullQuery)))
        return nullptr;
    return socket;
}

// Returns a socket on which changes already flow, or null if any step fails. The socket always
// connects with the anon key, and accessToken, when given, sets the role for this channel.
std::unique_ptr<PhoenixSocket> RealtimeTest::subscribe(const QString& topic,
                                                       const QJsonArray& bindings,
                                                       const QString& accessToken)
{
    auto socket = connectSocket();
    if (!socket || status(socket->join(topic, config(bindings), accessToken)) != u"ok"_s)
        return nullptr;
    // The join reply comes before the database side is ready, and it is "ok" even for a table that
    // does not exist. Only this system message confirms the subscription, and a row inserted
    // earlier might go unheard.
    const auto system = socket->takeEvent(topic, u"system"_s);
    if (!system || (*system)[u"payload"_s][u"status"_s] != u"ok"_s)
        return nullptr;
    return socket;
}

// A failure here keeps the other tests from running. The connection probe comes before any table
// is created, so an unreachable server leaves nothing behind.
void RealtimeTest::initTestCase()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_db.open(m_backend.pgConnInfo, &error), qPrintable(error));
    QVERIFY2(connectSocket(), "cannot open a websocket at /realtime/v1/websocket");
    // The names are stored before the tables exist, so cleanupTestCase can drop whatever was
    // created if a later step fails.
    m_table = u"rt_test_"_s + uniqueName();
    m_hidden = u"rt_hidden_"_s + uniqueName();
    for (const QString& table : {m_table, m_hidden}) {
        QCOMPARE(m_db.exec(u"CREATE TABLE public.%1 (id text PRIMARY KEY DEFAULT "
                           "gen_random_uuid()::text, room text, body text, n int4, "
                           "tags jsonb NOT NULL DEFAULT '[]', created_at timestamptz NOT NULL "
                           "DEFAULT now())"_s.arg(table)),
                 QString());
        // Registers the table for change capture. The subscriptions in these tests use tables
        // registered this way.
        QCOMPARE(m_db.exec(u"SELECT local_realtime.track_table('public.%1')"_s.arg(table)),
                 QString());
    }
    // The two grants differ on purpose: anon may read m_table but not m_hidden, and
    // deliveryFollowsTableGrants rests on that difference.
    QCOMPARE(m_db.exec(u"GRANT SELECT ON public.%1 TO anon, authenticated"_s.arg(m_table)),
             QString());
    QCOMPARE(m_db.exec(u"GRANT SELECT ON public.%1 TO authenticated"_s.arg(m_hidden)), QString());
    m_private = u"rt_private_"_s + uniqueName();
    // Run one at a time, because a parameterised query may hold only a single statement. Both
    // roles get SELECT on the table, so the policy alone decides which rows a reader sees. It
    // compares owner with the token's user id, so a token with sub "alice" reads the rows owned by
    // 'alice'.
    for (const QString& sql :
         {u"CREATE TABLE public.%1 (id text PRIMARY KEY, owner text, body text)"_s,
          u"ALTER TABLE public.%1 ENABLE ROW LEVEL SECURITY"_s,
          u"CREATE POLICY owner_reads ON public.%1 FOR SELECT USING (owner = auth.uid())"_s,
          u"GRANT SELECT ON public.%1 TO anon, authenticated"_s,
          u"SELECT local_realtime.track_table('public.%1')"_s})
        QCOMPARE(m_db.exec(sql.arg(m_private)), QString());
}

void RealtimeTest::cleanupTestCase()
{
    for (const QString& table : {m_table, m_hidden, m_private}) {
        // An empty name means setup stopped before choosing it. IF EXISTS covers a name that was
        // chosen but whose table was never created.
        if (!table.isEmpty())
            m_db.exec(u"DROP TABLE IF EXISTS public.%1"_s.arg(table));
    }
}

// Looks for the capture trigger on each table the client listens to and joins the names it finds
// into one string. A table without its trigger is missing from the string, so the failure message
// shows which one it is.
void RealtimeTest::clientTablesAreTracked()
{
    const auto tracked = m_db.value(uR"(SELECT string_agg(c.relname, ',' ORDER BY c.relname)
              FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
             WHERE t.tgname = 'local_realtime_capture' AND c.relnamespace = 'public'::regnamespace
               AND c.relname IN ('community_messages', 'community_message_reactions', 'mini_chats',
                                 'mini_chat_messages', 'notifications', 'communities_notifier'))"_s);
    // The order relies on '_' sorting before 's': community_message_reactions comes before
    // community_messages, and mini_chat_messages before mini_chats. A failed query gives an empty
    // string, which cannot match.
    QCOMPARE(tracked.value_or(QString()),
             u"communities_notifier,community_message_reactions,community_messages,"
             "mini_chat_messages,mini_chats,notifications"_s);
}

// Checks that a join answers with the bindings as sent, in the same order, each with a numeric id
// added. Changes name their bindings by these ids.
void RealtimeTest::joinRepliesWithBindingIds()
{
    const QString topic = u"realtime:room:"_s + uniqueName();
    // Two bindings on one table, one filtered and one not, so their ids must differ although the
    // table is the same.
    const QJsonArray bindings{binding(u"INSERT"_s, m_table, u"room=eq.42"_s),
                              binding(u"*"_s, m_table)};
    auto first = connectSocket();
    auto second = connectSocket();
    QVERIFY(first && second);

    const QJsonObject reply = first->join(topic, config(bindings));
    QCOMPARE(status(reply), u"ok"_s);
    // Holds because join sends a single number as both refs.
    QCOMPARE(reply[u"join_ref"_s], reply[u"ref"_s]);
    const QJsonArray answered = reply[u"payload"_s][u"response"_s][u"postgres_changes"_s].toArray();
    QCOMPARE(answered.size(), 2);
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        // A copy, so taking the id out leaves answered whole for the comparisons further down.
        QJsonObject withoutId = answered[i].toObject();
        QVERIFY(withoutId.take(u"id"_s).isDouble());
        QCOMPARE(withoutId, bindings[i].toObject());
    }
    QVERIFY(answered[0][u"id"_s] != answered[1][u"id"_s]);

    // The same bindings get the same ids on any socket.
    const QJsonObject again = second->join(topic, config(bindings));
    QCOMPARE(again[u"payload"_s][u"response"_s][u"postgres_changes"_s].toArray(), answered);

    const auto system = first->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    // The channel is the topic without "realtime:", which is nine characters long, so
    // "realtime:room:ab" is reported as "room:ab".
    QCOMPARE((*system)[u"payload"_s].toObject(),
             (QJsonObject{{u"extension"_s, u"postgres_changes"_s},
                          {u"status"_s, u"ok"_s},
                          {u"message"_s, u"Subscribed to PostgreSQL"_s},
                          {u"channel"_s, topic.mid(9)}}));
}

// Each row is wrong in one respect. The table "t" need not exist, because a join does not check
// tables: a missing one is reported later, in a system message.
void RealtimeTest::joinRejectsBadConfig_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QJsonValue>("postgresChanges");

    const QString topic = u"realtime:bad"_s;
    QTest::newRow("event") << topic << QJsonValue(QJsonArray{binding(u"UPSERT"_s, u"t"_s)});
    QTest::newRow("operator") << topic
                              << QJsonValue(QJsonArray{binding(u"*"_s, u"t"_s, u"a=like.x"_s)});
    QTest::newRow("filter shape") << topic
                                  << QJsonValue(QJsonArray{binding(u"*"_s, u"t"_s, u"a.eq.1"_s)});
    QTest::newRow("in without parentheses")
        << topic << QJsonValue(QJsonArray{binding(u"*"_s, u"t"_s, u"a=in.1,2"_s)});
    QTest::newRow("no schema") << topic
                               << QJsonValue(QJsonArray{QJsonObject{{u"event"_s, u"*"_s}}});
    QTest::newRow("not a list") << topic << QJsonValue(u"INSERT"_s);
    // The empty list is a valid config, so only the topic can cause the refusal.
    QTest::newRow("topic without prefix") << u"room:1"_s << QJsonValue(QJsonArray{});
}

void RealtimeTest::joinRejectsBadConfig()
{
    QFETCH(QString, topic);
    QFETCH(QJsonValue, postgresChanges);
    auto socket = connectSocket();
    QVERIFY(socket);
    QJsonObject joinConfig = config({});
    // Overwrites the list from config(), which accepts only an array, because one of the rows
    // sends a plain string.
    joinConfig.insert(u"postgres_changes"_s, postgresChanges);
    const QJsonObject reply = socket->join(topic, joinConfig);
    QCOMPARE(status(reply), u"error"_s);
    QVERIFY(!reply[u"payload"_s][u"response"_s][u"reason"_s].toString().isEmpty());
}

void RealtimeTest::missingTableOrColumnIsASystemError_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::newRow("table") << u"no_such_table_%1"_s.arg(uniqueName()) << QString();
    // The data slot runs after initTestCase, so m_table already has its name.
    QTest::newRow("filter column") << m_table << u"no_such_column=eq.1"_s;
}

// The join itself is accepted and the fault follows in a system message. A client that stops at
// the reply would take such a channel for a working one.
void RealtimeTest::missingTableOrColumnIsASystemError()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    auto socket = connectSocket();
    QVERIFY(socket);
    const QString topic = u"realtime:missing"_s;
    QCOMPARE(status(socket->join(topic, config({binding(u"*"_s, table, filter)}))), u"ok"_s);
    const auto system = socket->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"status"_s], u"error"_s);
    // The message must name what is missing: the table when the row has no filter, otherwise the
    // column.
    QVERIFY((*system)[u"payload"_s][u"message"_s].toString().contains(
        filter.isEmpty() ? table : u"no_such_column"_s));
}

// Follows one insert to the subscriber and checks each part of the change: ids, table, type,
// timestamp, the record with typed values, and the column list.
void RealtimeTest::insertCarriesWholeRow()
{
    const QString topic = u"realtime:insert:"_s + uniqueName();
    auto socket = subscribe(topic, {binding(u"INSERT"_s, m_table)});
    QVERIFY(socket);
    // Far beyond the 8000 bytes a NOTIFY payload may carry.
    const QString body(20000, u'x');
    // The id contains the unique topic, so repeated runs do not collide on the primary key. The
    // body goes in as a parameter, and its full length is compared below.
    QCOMPARE(m_db.exec(u"INSERT INTO public.%1 (id, room, body, n, tags) "
                       "VALUES ($1, 'r', $2, 7, '[\"a\"]')"_s.arg(m_table),
                       {u"row-1-"_s + topic, body}),
             QString());

    const auto event = socket->takeEvent(topic, u"postgres_changes"_s);
    QVERIFY(event);
    const QJsonObject payload = (*event)[u"payload"_s].toObject();
    // The channel has a single binding, so a single id is listed.
    QCOMPARE(payload[u"ids"_s].toArray().size(), 1);
    const QJsonObject data = payload[u"data"_s].toObject();
    QCOMPARE(data[u"schema"_s], u"public"_s);
    QCOMPARE(data[u"table"_s], m_table);
    QCOMPARE(data[u"type"_s], u"INSERT"_s);
    QVERIFY(data[u"errors"_s].isNull());
    // toObject also turns null or a missing key into an empty object, so this accepts any form of
    // "no old row".
    QCOMPARE(data[u"old_record"_s].toObject(), QJsonObject());
    // UTC with exactly three digits of milliseconds and a trailing Z, such as
    // 2025-01-01T00:00:00.000Z.
    QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"_s)
                .match(data[u"commit_timestamp"_s].toString())
                .hasMatch());
    const QJsonObject record = data[u"record"_s].toObject();
    QCOMPARE(record[u"id"_s], QString(u"row-1-"_s + topic));
    QCOMPARE(record[u"body"_s], body);
    QCOMPARE(record[u"n"_s].toInt(), 7);
    QCOMPARE(record[u"tags"_s].toArray(), QJsonArray{u"a"_s});
    QVERIFY(record[u"created_at"_s].isString());
    QVERIFY(data[u"columns"_s].toArray().contains(
        QJsonObject{{u"name"_s, u"n"_s}, {u"type"_s, u"int4"_s}}));
    // With the check above, this shows that the columns describe the whole record, one entry for
    // each field.
    QCOMPARE(data[u"columns"_s].toArray().size(), record.size());
}

// The expected lists name rows by their body, in insertion order. The rows are those inserted by
// filtersSelectRows: a to c have n 1, 5 and 10, while d and e have none, and e has no room either.
void RealtimeTest::filtersSelectRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("eq text") << u"room=eq.r1"_s << QStringList{u"a"_s};
    // Row e has a null room. As in SQL, a comparison with null is not true, so "not r1" leaves it
    // out.
    QTest::newRow("neq skips null") << u"room=neq.r1"_s << QStringList{u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("eq int") << u"n=eq.10"_s << QStringList{u"c"_s};
    QTest::newRow("lt int") << u"n=lt.5"_s << QStringList{u"a"_s};
    QTest::newRow("lte int") << u"n=lte.5"_s << QStringList{u"a"_s, u"b"_s};
    // As text "10" sorts before "9" and c would be lost; as numbers 10 > 9 holds and 5 > 9 does
    // not.
    QTest::newRow("gt int compares numbers") << u"n=gt.9"_s << QStringList{u"c"_s};
    QTest::newRow("gte int") << u"n=gte.10"_s << QStringList{u"c"_s};
    // The quotes make "x,y" one value. Split at the comma it would become two, and row c would not
    // match.
    QTest::newRow("in with quoted comma")
        << u"room=in.(r2,\"x,y\")"_s << QStringList{u"b"_s, u"c"_s};
    // Without the C++ escapes the filter reads room=in.("say \"hi\""), and its value matches the
    // room say "hi" of row d.
    QTest::newRow("in quoted quote") << u"room=in.(\"say \\\"hi\\\"\")"_s << QStringList{u"d"_s};
    // The filter writes the moment with T and Z, the insert with a space and +00. They match only
    // when compared as times, not as text.
    QTest::newRow("timestamp eq across formats")
        << u"created_at=eq.2025-01-01T00:00:00Z"_s << QStringList{u"a"_s};
    // Row b is from June 2025 and c from January 2026, both later than March 2025; the other three
    // rows are older.
    QTest::newRow("timestamp gt") << u"created_at=gt.2025-03-01 00:00:00+00"_s
                                  << QStringList{u"b"_s, u"c"_s};
}

// Inserts five rows in one statement and collects what gets through the filter, until a marker row
// shows that nothing more is to come. This avoids waiting out a timeout to prove that a row was
// held back.
void RealtimeTest::filtersSelectRows()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    const QString topic = u"realtime:filter:"_s + uniqueName();
    const QString sentinel = u"sentinel-"_s + topic;
    // The second binding lets the sentinel through whatever the tested filter is. Its body
    // contains the unique topic, so no other row can match it.
    auto socket = subscribe(topic, {binding(u"INSERT"_s, m_table, filter),
                                    binding(u"INSERT"_s, m_table, u"body=eq."_s + sentinel)});
    QVERIFY(socket);
    QCOMPARE(m_db.exec(u"INSERT INTO public.%1 (room, body, n, created_at) VALUES "
                       "('r1', 'a', 1, '2025-01-01 00:00:00+00'), "
                       "('r2', 'b', 5, '2025-06-01 00:00:00+00'), "
                       "('x,y', 'c', 10, '2026-01-01 00:00:00+00'), "
                       "('say \"hi\"', 'd', NULL, '2024-01-01 00:00:00+00'), "
                       "(NULL, 'e', NULL, '2024-01-01 00:00:00+00')"_s.arg(m_table)),
             QString());
    // Changes arrive in commit order, so the later sentinel ends the first batch.
    QCOMPARE(m_db.exec(u"INSERT INTO public.%1 (body) VALUES ($1)"_s.arg(m_table), {sentinel}),
             QString());
    QStringList received;
    for (;;) {
        // Takes the oldest change each time, so received keeps the delivery order. Nothing within
        // five seconds fails the test instead of looping for ever.
        const auto event = socket->take(isChange);
        QVERIFY(event);
        const QString body = (*event)[u"payload"_s][u"data"_s][u"record"_s][u"body"_s].toString();
        // Compares the body and not the binding ids, since the sentinel may match the tested
        // filter too: its created_at defaults to now(), which is later than the timestamp in the
        // "timestamp gt" row.
        if (body == sentinel)
            break;
        received.append(body);
    }
    // QStringList equality includes order, so a swapped or repeated delivery fails as well.
    QCOMPARE(received, expected);
}

// Three rows go through an update, a move and a delete, and exactly two events may come out: the
// update of mine and the delete of mine. The row other is never in the room, and leaving is out of
// it by the time of its delete.
void RealtimeTest::updateAndDeleteCarryOldRow()
{
    const QString topic = u"realtime:update:"_s + uniqueName();
    const QString room = u"room-"_s + topic;
    // There is no INSERT binding, so the setup insert below produces no event on this socket.
    auto socket = subscribe(topic, {binding(u"UPDATE"_s, m_table, u"room=eq."_s + room),
                                    binding(u"DELETE"_s, m_table, u"room=eq."_s + room)});
    QVERIFY(socket);
    const QString mine = u"mine-"_s + topic;
    const QString other = u"other-"_s + topic;
    const QString leaving = u"leaving-"_s + topic;
    // $4 is used twice, putting mine and leaving in the room, while other starts elsewhere.
    QCOMPARE(m_db.exec(u"INSERT INTO public.%1 (id, room, body, n) VALUES ($1, $4, 'old', 1), "
                       "($2, 'elsewhere', 'old', 2), ($3, $4, 'old', 3)"_s.arg(m_table),
                       {mine, other, leaving, room}),
             QString());
    // Touches one row inside the room and one outside, so a single statement covers a delivered
    // and a filtered change.
    QCOMPARE(m_db.exec(u"UPDATE public.%1 SET body = 'new' WHERE id IN ($1, $2)"_s.arg(m_table),
                       {mine, other}),
             QString());
    // Updates are filtered on the new row, deletes on the old one: a row that leaves the room
    // is heard of no more.
    QCOMPARE(m_db.exec(u"UPDATE public.%1 SET room = $2 WHERE id = $1"_s.arg(m_table),
                       {leaving, room + u"-gone"_s}),
             QString());
    // By now the old row of leaving has the room ending in "-gone", so its delete fails the filter
    // just as its move did.
    QCOMPARE(m_db.exec(u"DELETE FROM public.%1 WHERE id IN ($1, $2, $3)"_s.arg(m_table),
                       {other, leaving, mine}),
             QString());

    const auto update = socket->take(isChange);
    QVERIFY(update);
    const QJsonObject updateData = (*update)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(updateData[u"type"_s], u"UPDATE"_s);
    QCOMPARE(updateData[u"record"_s][u"id"_s], mine);
    QCOMPARE(updateData[u"record"_s][u"body"_s], u"new"_s);
    QCOMPARE(updateData[u"old_record"_s][u"body"_s], u"old"_s);
    // The old record has as many fields as the new one. This table has no row-level security; with
    // it, a normal reader gets only the key, as deliveryFollowsRowSecurity shows.
    QCOMPARE(updateData[u"old_record"_s].toObject().size(),
             updateData[u"record"_s].toObject().size());

    const auto removal = socket->take(isChange);
    QVERIFY(removal);
    const QJsonObject deleteData = (*removal)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(deleteData[u"type"_s], u"DELETE"_s);
    QCOMPARE(deleteData[u"record"_s].toObject(), QJsonObject());
    const QJsonObject old = deleteData[u"old_record"_s].toObject();
    QCOMPARE(old[u"id"_s], mine);
    QCOMPARE(old[u"room"_s], room);
    // The delete carries the row as it stood just before, so the body is "new" from the update and
    // not "old" from the insert.
    QCOMPARE(old[u"body"_s], u"new"_s);
    QCOMPARE(old[u"n"_s].toInt(), 1);
    // Catches late events for other or leaving, which would show that a filter had looked at the
    // wrong version of the row.
    QVERIFY(socket->staysQuiet(isChange, 300));
}

// Both roles can join and subscribe, even to a table that anon may not read. The grant takes
// effect at delivery, so a missing grant shows up as silence and not as an error.
void RealtimeTest::deliveryFollowsTableGrants()
{
    const QString topic = u"realtime:grants:"_s + uniqueName();
    auto anon = subscribe(topic, {binding(u"*"_s, m_hidden)});
    auto user =
        subscribe(topic, {binding(u"*"_s, m_hidden)}, m_backend.token(u"authenticated"_s, 3600));
    QVERIFY(anon && user);
    QCOMPARE(m_db.exec(u"INSERT INTO public.%1 (body) VALUES ('secret')"_s.arg(m_hidden)),
             QString());
    // The permitted reader must come first: once its event is here, the short wait on anon is
    // enough.
    QVERIFY(user->take(isChange));
    // Both subscribers are served in the same pass, so anon's event would be here by now.
    QVERIFY(anon->staysQuiet(isChange, 200));
}

// Four readers watch one table: anon, the row's owner, another user and the service role. An
// insert, an update and a delete are each checked for who hears of them and how much of the old
// row is shown.
void RealtimeTest::deliveryFollowsRowSecurity()
{
    const QString topic = u"realtime:rls:"_s + uniqueName();
    const QJsonArray bindings{binding(u"*"_s, m_private)};
    auto anon = subscribe(topic, bindings);
    // The third argument becomes the sub claim, which the table's policy compares with the owner
    // column.
    auto owner = subscribe(topic, bindings, m_backend.token(u"authenticated"_s, 3600, u"alice"_s));
    auto other = subscribe(topic, bindings, m_backend.token(u"authenticated"_s, 3600, u"bob"_s));
    // Built by hand because subscribe connects with the anon key. The same steps follow: join,
    // then wait for the system message, so that no later insert is missed.
    auto service = std::make_unique<PhoenixSocket>();
    QVERIFY(service->open(m_backend.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.serviceKey))));
    QCOMPARE(status(service->join(topic, config(bindings))), u"ok"_s);
    QVERIFY(service->takeEvent(topic, u"system"_s));
    QVERIFY(anon && owner && other);
    // Dereferences without a check, so each caller verifies the frame first.
    const auto data = [](const std::optional<QJsonObject>& frame) {
        return (*frame)[u"payload"_s][u"data"_s].toObject();
    };
    // Exactly the id and nothing else. The comparisons below are on whole objects, so any further
    // column of the old row would fail them.
    const QJsonObject key{{u"id"_s, u"r1"_s}};

    QCOMPARE(m_db.exec(u"INSERT INTO public.%1 VALUES ('r1', 'alice', 'secret')"_s.arg(m_private)),
             QString());
    QVERIFY(owner->take(isChange));
    QVERIFY(service->take(isChange));
    QVERIFY(anon->staysQuiet(isChange, 200));
    // A wait of 0 is enough here. The 200 ms spent on anon ran the event loop for all the sockets,
    // so an event for this one would already be in its inbox.
    QVERIFY(other->staysQuiet(isChange, 0));

    // Only the primary key of the old row goes out, except to the service role.
    QCOMPARE(m_db.exec(u"UPDATE public.%1 SET body = 'edited'"_s.arg(m_private)), QString());
    const auto updated = owner->take(isChange);
    QVERIFY(updated);
    QCOMPARE(data(updated)[u"record"_s][u"body"_s], u"edited"_s);
    QCOMPARE(data(updated)[u"old_record"_s].toObject(), key);
    const auto serviceUpdated = service->take(isChange);
    QVERIFY(serviceUpdated);
    // The service role gets the old body, which the owner's event left out.
    QCOMPARE(data(serviceUpdated)[u"old_record"_s][u"body"_s], u"secret"_s);
    QVERIFY(anon->staysQuiet(isChange, 200));
    QVERIFY(other->staysQuiet(isChange, 0));

    // A deleted row is checked against the read policies as it was: its reader learns the key.
    QCOMPARE(m_db.exec(u"DELETE FROM public.%1"_s.arg(m_private)), QString());
    const auto deleted = owner->take(isChange);
    QVERIFY(deleted);
    QCOMPARE(data(deleted)[u"type"_s], u"DELETE"_s);
    QCOMPARE(data(deleted)[u"old_record"_s].toObject(), key);
    QVERIFY(service->take(isChange));
    QVERIFY(anon->staysQuiet(isChange, 200));
    QVERIFY(other->staysQuiet(isChange, 0));
}

void RealtimeTest::broadcastRelay_data()
{
    QTest::addColumn<bool>("self");
    QTest::addColumn<bool>("ack");
    QTest::newRow("others only") << false << false;
    QTest::newRow("self") << true << false;
    QTest::newRow("ack") << false << true;
}

// One sender, one receiver on the same topic and one outsider on another. The flags under test
// belong to the sender's join: self decides whether it hears its own message, ack whether the push
// is answered.
void RealtimeTest::broadcastRelay()
{
    QFETCH(bool, self);
    QFETCH(bool, ack);
    const QString topic = u"realtime:typing:"_s + uniqueName();
    auto sender = connectSocket();
    auto receiver = connectSocket();
    auto outsider = connectSocket();
    QVERIFY(sender && receiver && outsider);
    const QJsonObject senderJoin = sender->join(topic, config({}, self, ack));
    QCOMPARE(status(senderJoin), u"ok"_s);
    QCOMPARE(status(receiver->join(topic, config({}))), u"ok"_s);
    QCOMPARE(status(outsider->join(topic + u"-other"_s, config({}))), u"ok"_s);

    const QJsonObject message{{u"type"_s, u"broadcast"_s},
                              {u"event"_s, u"typing"_s},
                              {u"payload"_s, QJsonObject{{u"user_id"_s, u"u1"_s}}}};
    // The join_ref from the reply ties the push to this channel join.
    const QString ref =
        sender->push(topic, u"broadcast"_s, message, senderJoin[u"join_ref"_s].toString());
    const auto relayed = receiver->takeEvent(topic, u"broadcast"_s);
    QVERIFY(relayed);
    // The inner message arrives unchanged, and the ref is null because the receiver did not ask
    // for anything.
    QCOMPARE((*relayed)[u"payload"_s].toObject(), message);
    QVERIFY((*relayed)[u"ref"_s].isNull());

    // A frame that should come gets the full five seconds. One that should not gets 200 ms, which
    // is short but begins only after the receiver already has the message.
    const auto own = sender->takeEvent(topic, u"broadcast"_s, self ? 5000 : 200);
    QCOMPARE(own.has_value(), self);
    const auto reply = sender->takeReply(ref, ack ? 5000 : 200);
    QCOMPARE(reply.has_value(), ack);
    if (ack)
        QCOMPARE(status(*reply), u"ok"_s);
    // Matches any topic, so a message leaking to the "-other" topic would be seen under whatever
    // name it carried.
    QVERIFY(outsider->staysQuiet(
        [](const QJsonObject& f) { return f[u"event"_s] == u"broadcast"_s; }, 100));
}

// A frame arrives as binary only when it was sent as binary and the receiver speaks 2.0.0. JSON
// content is turned into text for a 1.0.0 receiver.
void RealtimeTest::broadcastAcrossVersions_data()
{
    QTest::addColumn<QString>("sender"); // v1, v2 (text), v2-binary (JSON), v2-opaque
    QTest::addColumn<bool>("receiverV2");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("binary"); // as a binary frame
    QTest::newRow("v1 to v2") << u"v1"_s << true << true << false;
    QTest::newRow("v2 text to v1") << u"v2"_s << false << true << false;
    QTest::newRow("v2 text to v2") << u"v2"_s << true << true << false;
    QTest::newRow("v2 binary to v1") << u"v2-binary"_s << false << true << false;
    QTest::newRow("v2 binary to v2") << u"v2-binary"_s << true << true << true;
    QTest::newRow("v2 opaque to v2") << u"v2-opaque"_s << true << true << true;
    // Raw bytes have no JSON form.
    QTest::newRow("v2 opaque to v1") << u"v2-opaque"_s << false << false << false;
}

// Sends one broadcast in the form the row asks for and checks what the receiver gets.
// PhoenixSocket stores both versions in one shape, so the checks differ only in the binary flag
// and in the bytes and meta keys.
void RealtimeTest::broadcastAcrossVersions()
{
    QFETCH(QString, sender);
    QFETCH(bool, receiverV2);
    QFETCH(bool, delivered);
    QFETCH(bool, binary);
    const QString v1 = u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey);
    const QString v2 = u"apikey=%1&vsn=2.0.0"_s.arg(m_backend.anonKey);
    const QString topic = u"realtime:versions:"_s + uniqueName();
    auto from = connectSocket(sender == u"v1"_s ? v1 : v2);
    auto to = connectSocket(receiverV2 ? v2 : v1);
    auto bystander = connectSocket(receiverV2 ? v1 : v2); // the other version, always JSON-able
    QVERIFY(from && to && bystander);
    // Acknowledgement is on so that there is an answer to wait for even in the row where nothing
    // is delivered.
    const QJsonObject joined = from->join(topic, config({}, false, true));
    QCOMPARE(status(joined), u"ok"_s);
    QCOMPARE(status(to->join(topic, config({}))), u"ok"_s);
    QCOMPARE(status(bystander->join(topic, config({}))), u"ok"_s);

    // The accented letter takes two bytes in UTF-8, so a mix-up between byte and character counts
    // or encodings would show.
    const QJsonObject body{{u"user_id"_s, u"u1"_s}, {u"text"_s, u"h\u00e9"_s}};
    // Starts with a zero byte and contains 0xff, which UTF-8 never uses. Any passage through text
    // would damage it.
    const QByteArray opaque = QByteArray::fromHex("0001ff") + "bytes";
    const QString joinRef = joined[u"join_ref"_s].toString();
    QString ref;
    if (sender == u"v1"_s || sender == u"v2"_s) {
        ref = from->push(topic, u"broadcast"_s,
                         QJsonObject{{u"type"_s, u"broadcast"_s},
                                     {u"event"_s, u"typing"_s},
                                     {u"payload"_s, body}},
                         joinRef);
    } else if (sender == u"v2-binary"_s) {
        ref = from->pushBinaryBroadcast(topic, u"typing"_s,
                                        QJsonDocument(body).toJson(QJsonDocument::Compact), true,
                                        joinRef, R"({"replayed":false})");
    } else {
        ref = from->pushBinaryBroadcast(topic, u"typing"_s, opaque, false, joinRef);
    }
    const auto ack = from->takeReply(ref);
    QVERIFY(ack);
    // The push is accepted even when the receiver cannot take raw bytes, so an "ok" does not
    // promise delivery to every member.
    QCOMPARE(status(*ack), u"ok"_s);

    const auto relayed = to->takeEvent(topic, u"broadcast"_s, delivered ? 5000 : 300);
    QCOMPARE(relayed.has_value(), delivered);
    if (delivered) {
        // The key is absent from text frames and then reads as false.
        QCOMPARE((*relayed)[u"binary"_s].toBool(), binary);
        const QJsonObject payload = (*relayed)[u"payload"_s].toObject();
        QCOMPARE(payload[u"type"_s], u"broadcast"_s);
        QCOMPARE(payload[u"event"_s], u"typing"_s);
        // receiveBinary stored the raw payload as base64, which is undone here before comparing.
        if (sender == u"v2-opaque"_s)
            QCOMPARE(QByteArray::fromBase64(payload[u"bytes"_s].toString().toLatin1()), opaque);
        else
            QCOMPARE(payload[u"payload"_s].toObject(), body);
        // Checked for both receiver versions, so the metadata must survive the change to a text
        // frame as well.
        if (sender == u"v2-binary"_s)
            QCOMPARE(payload[u"meta"_s][u"replayed"_s], QJsonValue(false));
    }
    QVERIFY(from->staysQuiet([](const QJsonObject& f) { return f[u"event"_s] == u"broadcast"_s; },
                             100));
    // A broadcast that cannot be delivered to one member must be skipped, not answered by closing
    // either connection.
    QVERIFY(!to->isClosed() && !from->isClosed());
}

// A frame over the size limit costs the sender its connection, and none of it reaches the other
// member of the topic.
void RealtimeTest::oversizedFrameClosesSocket()
{
    const QString topic = u"realtime:big:"_s + uniqueName();
    auto socket = connectSocket();
    auto other = connectSocket();
    QVERIFY(socket && other);
    const QJsonObject joined = socket->join(topic, config({}));
    QCOMPARE(status(other->join(topic, config({}))), u"ok"_s);
    // 2 << 20 is 2,097,152 characters of one byte each, so the blob alone is 2 MiB before the JSON
    // around it.
    socket->push(topic, u"broadcast"_s,
                 QJsonObject{{u"type"_s, u"broadcast"_s},
                             {u"event"_s, u"big"_s},
                             {u"payload"_s, QJsonObject{{u"blob"_s, QString(2 << 20, u'x')}}}},
                 joined[u"join_ref"_s].toString());
    QVERIFY(socket->waitClosed());
    QCOMPARE(socket->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QVERIFY(other->staysQuiet([](const QJsonObject& f) { return f[u"event"_s] == u"broadcast"_s; },
                              100));
}

// Tries 110 topics on one socket: 100 are accepted and the last ten refused. A joined channel is
// never left here, so the count can only grow.
void RealtimeTest::channelsPerSocketAreCapped()
{
    auto socket = connectSocket();
    QVERIFY(socket);
    const QString prefix = u"realtime:many:"_s + uniqueName() + u':';
    int accepted = 0;
    QString lastError;
    // Joins, waiting out the join rate.
    const auto joinPaced = [&socket](const QString& topic) {
        for (;;) {
            // Each retry joins the same topic under a new ref. Only the rate refusal is retried;
            // any other answer goes back to the caller, including the empty object of a timeout.
            const QJsonObject reply = socket->join(topic, config({}));
            if (reason(reply) != u"too many joins per second"_s)
                return reply;
            QTest::qWait(50);
        }
    };
    for (int i = 0; i < 110; ++i) {
        const QJsonObject reply = joinPaced(prefix + QString::number(i));
        if (status(reply) == u"ok"_s)
            ++accepted;
        else
            lastError = reason(reply);
    }
    QCOMPARE(accepted, 100);
    QCOMPARE(lastError, u"too many channels"_s);
    // Rejoining a topic already held is not a new channel.
    QCOMPARE(status(joinPaced(prefix + u"0"_s)), u"ok"_s);
}

// Sends 2000 joins without waiting and expects an answer to each one, a place or a refusal, while
// a second socket goes on being served.
void RealtimeTest::joinFloodIsThrottled()
{
    auto flooder = connectSocket();
    auto other = connectSocket();
    QVERIFY(flooder && other);
    const QString prefix = u"realtime:flood:"_s + uniqueName() + u':';
    QStringList refs;
    // Only queues the pushes and keeps the refs. The replies gather in the flooder's inbox during
    // later waits.
    for (int i = 0; i < 2000; ++i)
        refs.append(flooder->push(prefix + QString::number(i), u"phx_join"_s,
                                  QJsonObject{{u"config"_s, config({})}}, QString::number(i)));
    // The other socket is still served while the flood is handled.
    const QString topic = u"realtime:bystander:"_s + uniqueName();
    // Joined before any flood reply is looked at, so it competes with the flood instead of
    // following it.
    QCOMPARE(status(other->join(topic, config({}))), u"ok"_s);
    int ok = 0;
    int throttled = 0;
    for (const QString& ref : std::as_const(refs)) {
        // Looked up by ref, so the replies may come in any order. A join left unanswered fails the
        // test with its ref as the message.
        const auto reply = flooder->takeReply(ref, 10000);
        QVERIFY2(reply, qPrintable(ref));
        if (status(*reply) == u"ok"_s)
            ++ok;
        else if (reason(*reply) == u"too many joins per second"_s)
            ++throttled;
    }
    // A refusal for another reason, such as "too many channels", is in neither count and would
    // make the sum fall short. The rate check must therefore act before the channel limit is
    // reached.
    QCOMPARE(ok + throttled, 2000);
    QVERIFY2(ok <= 100, qPrintable(QString::number(ok)));
    // Joins beyond the rate are refused one by one; the connection itself stays open.
    QVERIFY(!flooder->isClosed());
}

// Follows one presence from track to untrack as seen by the tracker itself, a member already there
// and one who joins later.
void RealtimeTest::presenceTrackAndUntrack()
{
    const QString topic = u"realtime:presence:"_s + uniqueName();
    auto alice = connectSocket();
    auto bob = connectSocket();
    QVERIFY(alice && bob);
    QJsonObject aliceConfig = config({}, false, false, true);
    // config() sends an empty key. A fixed one is needed here because the joins, leaves and state
    // objects are indexed by it.
    aliceConfig[u"presence"_s] = QJsonObject{{u"key"_s, u"alice"_s}, {u"enabled"_s, true}};
    QCOMPARE(status(alice->join(topic, aliceConfig)), u"ok"_s);
    // Each member gets the current state on joining. Taking it here shows that presence is running
    // before the track is sent.
    QVERIFY(alice->takeEvent(topic, u"presence_state"_s));
    QCOMPARE(status(bob->join(topic, config({}, false, false, true))), u"ok"_s);
    QVERIFY(bob->takeEvent(topic, u"presence_state"_s));

    const QString ref = alice->push(topic, u"presence"_s,
                                    QJsonObject{{u"type"_s, u"presence"_s},
                                                {u"event"_s, u"track"_s},
                                                {u"payload"_s, QJsonObject{{u"online"_s, true}}}});
    QCOMPARE(status(alice->takeReply(ref).value_or(QJsonObject{})), u"ok"_s);
    // Alice is included: the tracker hears of its own arrival through the same diff as the others.
    for (PhoenixSocket* socket : {alice.get(), bob.get()}) {
        const auto diff = socket->takeEvent(topic, u"presence_diff"_s);
        QVERIFY(diff);
        const QJsonArray metas =
            (*diff)[u"payload"_s][u"joins"_s][u"alice"_s][u"metas"_s].toArray();
        // One track gives one entry. It holds the tracked fields, here online, beside a phx_ref
        // added by the server.
        QCOMPARE(metas.size(), 1);
        QCOMPARE(metas[0][u"online"_s], true);
        QVERIFY(!metas[0][u"phx_ref"_s].toString().isEmpty());
    }

    // A late joiner sees alice in its state.
    auto carol = connectSocket();
    QVERIFY(carol);
    QCOMPARE(status(carol->join(topic, config({}, false, false, true))), u"ok"_s);
    const auto state = carol->takeEvent(topic, u"presence_state"_s);
    QVERIFY(state);
    QVERIFY((*state)[u"payload"_s].toObject().contains(u"alice"_s));

    alice->push(topic, u"presence"_s,
                QJsonObject{{u"type"_s, u"presence"_s}, {u"event"_s, u"untrack"_s}});
    // Bob's diff with the arrival was taken in the loop above, so the next one in his inbox has to
    // be the departure.
    const auto leave = bob->takeEvent(topic, u"presence_diff"_s);
    QVERIFY(leave);
    QVERIFY((*leave)[u"payload"_s][u"leaves"_s].toObject().contains(u"alice"_s));
}

// Heartbeats go to the fixed topic "phoenix" and need no join. The whole payload is compared, so a
// field added to the reply would fail here.
void RealtimeTest::heartbeatIsAnswered()
{
    auto socket = connectSocket();
    QVERIFY(socket);
    const QString ref = socket->push(u"phoenix"_s, u"heartbeat"_s, {});
    const auto reply = socket->takeReply(ref);
    QVERIFY(reply);
    QCOMPARE((*reply)[u"topic"_s], u"phoenix"_s);
    QCOMPARE((*reply)[u"payload"_s].toObject(),
             (QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject{}}}));
}

// Joins with a valid token, then pushes one that is out of date. The channel first reports an
// error, then closes.
void RealtimeTest::invalidAccessTokenClosesChannel()
{
    const QString topic = u"realtime:token:"_s + uniqueName();
    auto socket = connectSocket();
    QVERIFY(socket);
    const QJsonObject reply =
        socket->join(topic, config({}), m_backend.token(u"authenticated"_s, 3600));
    QCOMPARE(status(reply), u"ok"_s);
    // An expiry of -60 seconds gives a correctly signed token whose time has passed, so the expiry
    // is its only fault.
    socket->push(topic, u"access_token"_s,
                 QJsonObject{{u"access_token"_s, m_backend.token(u"authenticated"_s, -60)}},
                 reply[u"join_ref"_s].toString());
    const auto system = socket->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"status"_s], u"error"_s);
    QVERIFY(socket->takeEvent(topic, u"phx_close"_s));
    // The channel is gone.
    const QString ref = socket->push(topic, u"broadcast"_s, QJsonObject{});
    QCOMPARE((*socket->takeReply(ref))[u"payload"_s][u"response"_s][u"reason"_s],
             u"unmatched topic"_s);
}

// Nothing is pushed after the join: the server has to notice by itself that the token has run out.
void RealtimeTest::expiredAccessTokenClosesChannel()
{
    const QString topic = u"realtime:expiry:"_s + uniqueName();
    auto socket = connectSocket();
    QVERIFY(socket);
    QCOMPARE(status(socket->join(topic, config({}), m_backend.token(u"authenticated"_s, 2))),
             u"ok"_s);
    // The token lasts two seconds, so six leave room for a late check.
    const auto system = socket->takeEvent(topic, u"system"_s, 6000);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"status"_s], u"error"_s);
    QVERIFY(socket->takeEvent(topic, u"phx_close"_s));
    // Expiry ends the channel only; the connection stays open for other channels.
    QVERIFY(!socket->isClosed());
}

// A token can be well signed and in date and still be refused, because the session it names has
// ended. This is tested at the join and again for a channel that is already open.
void RealtimeTest::endedSessionTokenIsRefused()
{
    const auto user = m_db.value(u"INSERT INTO auth.users (email) VALUES ($1) RETURNING id"_s,
                                 {u"rt-%1@example.com"_s.arg(uniqueName())});
    QVERIFY(user);
    // Two sessions of one user, one open and one already revoked, so the session is the only
    // difference between the two tokens.
    const auto live =
        m_db.value(u"INSERT INTO auth.sessions (user_id) VALUES ($1) RETURNING id"_s, {*user});
    const auto ended = m_db.value(
        u"INSERT INTO auth.sessions (user_id, revoked_at) VALUES ($1, now()) RETURNING id"_s,
        {*user});
    QVERIFY(live && ended);
    // Signs with a valid key and an hour to run, so a refusal can only come from the session_id
    // claim.
    const auto tokenOf = [&](const QString& session) {
        return m_backend.token(u"authenticated"_s, 3600, *user,
                               QJsonObject{{u"session_id"_s, session}});
    };

    const QString topic = u"realtime:session:"_s + uniqueName();
    auto socket = connectSocket();
    QVERIFY(socket);
    const QJsonObject refused = socket->join(topic, config({}), tokenOf(*ended));
    QCOMPARE(status(refused), u"error"_s);
    QCOMPARE(reason(refused), u"Invalid token: the session has ended"_s);
    // The same socket and topic as the refused join, so a refusal must not block a later attempt
    // with a good token.
    const QJsonObject joined = socket->join(topic, config({}), tokenOf(*live));
    QCOMPARE(status(joined), u"ok"_s);

    // Revoked while joined: the next token push with it closes the channel.
    QCOMPARE(m_db.exec(u"UPDATE auth.sessions SET revoked_at = now() WHERE id = $1"_s, {*live}),
             QString());
    // A fresh token for the same session. Its signature and expiry are fine; what changed is the
    // revoked_at value in the database.
    socket->push(topic, u"access_token"_s, QJsonObject{{u"access_token"_s, tokenOf(*live)}},
                 joined[u"join_ref"_s].toString());
    const auto system = socket->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"message"_s], u"Invalid token: the session has ended"_s);
    QVERIFY(socket->takeEvent(topic, u"phx_close"_s));
}

// Shows that a channel that was left gets no more changes, using a second channel to mark the
// point at which one would have arrived.
void RealtimeTest::leaveStopsDelivery()
{
    const QString topic = u"realtime:leave:"_s + uniqueName();
    const QString room = u"room-"_s + topic;
    auto socket = subscribe(topic, {binding(u"INSERT"_s, m_table, u"room=eq."_s + room)});
    QVERIFY(socket);
    const QString ref = socket->push(topic, u"phx_leave"_s, {});
    // The reply is awaited before the inserts, so the server has handled the leave by then.
    QCOMPARE(status(socket->takeReply(ref).value_or(QJsonObject{})), u"ok"_s);
    // A second channel on the same socket still hears its room: changes go out in the order
    // they were made, so once the later one is here the left room's would be too.
    const QString markerTopic = topic + u":marker"_s;
    const QString markerRoom = u"room-"_s + markerTopic;
    QCOMPARE(status(socket->join(
                 markerTopic, config({binding(u"INSERT"_s, m_table, u"room=eq."_s + markerRoom)}))),
             u"ok"_s);
    QVERIFY(socket->takeEvent(markerTopic, u"system"_s));
    // The order matters: the left room first, then the marker. If the leave had not worked, its
    // change would be the first one taken below, and the topic check would fail.
    for (const QString& into : {room, markerRoom})
        QCOMPARE(m_db.exec(u"INSERT INTO public.%1 (room) VALUES ($1)"_s.arg(m_table), {into}),
                 QString());
    const auto marker = socket->take(isChange);
    QVERIFY(marker);
    QCOMPARE((*marker)[u"topic"_s], markerTopic);
    // The marker has arrived, so one look at the inbox with no further wait is enough.
    QVERIFY(socket->staysQuiet(isChange, 0));
}

// Separates frames that end the connection from those that get an error reply. In these rows
// broken JSON, the wrong outer shape or a missing topic closes the socket, while a frame with a
// topic but another fault is answered.
void RealtimeTest::malformedFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("closes");

    QTest::newRow("not JSON") << u"{\"topic\": "_s << true;
    // This is a well-formed 2.0.0 heartbeat, wrong only because the socket connected as 1.0.0.
    QTest::newRow("array in 1.0.0") << u"[null,\"1\",\"phoenix\",\"heartbeat\",{}]"_s << true;
    QTest::newRow("no topic") << u"{\"event\":\"heartbeat\",\"payload\":{},\"ref\":\"1\"}"_s
                              << true;
    QTest::newRow("no event") << u"{\"topic\":\"phoenix\",\"payload\":{},\"ref\":\"1\"}"_s << false;
    QTest::newRow("payload not an object")
        << u"{\"topic\":\"realtime:x\",\"event\":\"phx_join\",\"payload\":\"config\",\"ref\":\"1\"}"_s
        << false;
    QTest::newRow("ref of wrong type")
        << u"{\"topic\":\"phoenix\",\"event\":\"heartbeat\",\"payload\":{},\"ref\":{}}"_s << false;
    QTest::newRow("unjoined topic")
        << u"{\"topic\":\"realtime:x\",\"event\":\"broadcast\",\"payload\":{},\"ref\":\"1\"}"_s
        << false;
    QTest::newRow("unknown phoenix event")
        << u"{\"topic\":\"phoenix\",\"event\":\"boom\",\"payload\":{},\"ref\":\"1\"}"_s << false;
}

void RealtimeTest::malformedFrames()
{
    QFETCH(QString, frame);
    QFETCH(bool, closes);
    auto socket = connectSocket();
    QVERIFY(socket);
    // Sent past push, which can only build well-formed frames.
    socket->socket().sendTextMessage(frame);
    if (closes) {
        QVERIFY(socket->waitClosed());
        QCOMPARE(socket->socket().closeCode(), QWebSocketProtocol::CloseCodeWrongDatatype);
    } else {
        // Matched by event alone, because some of these frames carry no usable ref to look for.
        const auto reply =
            socket->take([](const QJsonObject& f) { return f[u"event"_s] == u"phx_reply"_s; });
        QVERIFY(reply);
        QCOMPARE(status(*reply), u"error"_s);
        QVERIFY(!(*reply)[u"payload"_s][u"response"_s][u"reason"_s].toString().isEmpty());
    }
    // The server carries on.
    auto next = connectSocket();
    QVERIFY(next);
    QVERIFY(next->takeReply(next->push(u"phoenix"_s, u"heartbeat"_s, {})));
}

void RealtimeTest::binaryFrameClosesSocket()
{
    auto socket = connectSocket();
    QVERIFY(socket);
    // The length is given because the data begins with a zero byte, at which a plain string would
    // end. The socket speaks 1.0.0, and the frame is refused for being binary.
    socket->socket().sendBinaryMessage(QByteArray("\x00\x01", 2));
    QVERIFY(socket->waitClosed());
    QCOMPARE(socket->socket().closeCode(), QWebSocketProtocol::CloseCodeDatatypeNotSupported);
}

void RealtimeTest::connectNeedsValidApiKey_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("no key") << u"vsn=1.0.0"_s << QByteArray() << false;
    QTest::newRow("forged key") << u"apikey=eyWuuKaoJkTMEjF1JxO8.e30.AAAA&vsn=1.0.0"_s
                                << QByteArray() << false;
    // The key is good here, so the version alone causes the refusal.
    QTest::newRow("unknown vsn") << u"apikey=%1&vsn=9.0.0"_s.arg(m_backend.anonKey) << QByteArray()
                                 << false;
    // The query has no apikey, so acceptance shows that the header is read in its place.
    QTest::newRow("x-api-key header") << u"vsn=1.0.0"_s << m_backend.anonKey.toUtf8() << true;
}

void RealtimeTest::connectNeedsValidApiKey()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, header);
    QFETCH(bool, accepted);
    PhoenixSocket socket;
    // Expected to succeed in the refused rows too: the handshake completes first and the server
    // then closes with a policy code, which a client can read.
    QVERIFY(socket.open(m_backend.socketUrl(query), header));
    const QString ref = socket.push(u"phoenix"_s, u"heartbeat"_s, {});
    // The heartbeat is the real test of acceptance. A refused socket gets half a second in which
    // no reply may come, before the close is checked.
    QCOMPARE(socket.takeReply(ref, accepted ? 5000 : 500).has_value(), accepted);
    if (!accepted) {
        QVERIFY(socket.waitClosed());
        QCOMPARE(socket.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }
}

// Uses a plain QWebSocket because PhoenixSocket renames the array slots on receipt, and this test
// is about the array itself.
void RealtimeTest::serializerVersion2()
{
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
    socket.open(m_backend.socketUrl(u"apikey=%1&vsn=2.0.0"_s.arg(m_backend.anonKey)));
    QVERIFY(connected.wait());
    const QString topic = u"realtime:v2:"_s + uniqueName();
    // The slots are join_ref, ref, topic, event and payload, with "1" for both refs as in an
    // ordinary join.
    socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonArray{u"1"_s, u"1"_s, topic, u"phx_join"_s,
                                                   QJsonObject{{u"config"_s, config({})}}})
                              .toJson()));
    // Polls while the event loop runs. The join asks for no table changes and no presence, so the
    // reply is the only frame expected.
    QTRY_COMPARE(received.size(), 1);
    // The spy keeps a list of arguments for each signal, so this is the first argument of the
    // first message.
    const QJsonArray reply =
        QJsonDocument::fromJson(received.at(0).at(0).toString().toUtf8()).array();
    QCOMPARE(reply.size(), 5);
    QCOMPARE(reply[0], u"1"_s);
    QCOMPARE(reply[1], u"1"_s);
    QCOMPARE(reply[2], topic);
    QCOMPARE(reply[3], u"phx_reply"_s);
    QCOMPARE(reply[4][u"status"_s], u"ok"_s);
}

// Asks the backend over HTTP to raise a system error on a topic and expects it on the socket. The
// join comes first, because the message goes to those who are on the topic at that moment.
void RealtimeTest::systemErrorHook()
{
    const QString topic = u"realtime:hook:"_s + uniqueName();
    auto socket = connectSocket();
    QVERIFY(socket);
    QCOMPARE(status(socket->join(topic, config({}))), u"ok"_s);

    QNetworkAccessManager network;
    QUrl url = m_backend.url;
    // Keeps the scheme, host and port of the backend and replaces the path alone.
    url.setPath(u"/__test/realtime/system_error"_s);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Authorization", "Bearer " + m_backend.serviceKey.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.post(
        request,
        QJsonDocument(QJsonObject{{u"topic"_s, topic}, {u"message"_s, u"boom"_s}}).toJson()));
    // Created after the post, which is early enough: the reply finishes only once the event loop
    // runs, in the wait below.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait());
    QCOMPARE(reply->error(), QNetworkReply::NoError);

    const auto system = socket->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"status"_s], u"error"_s);
    // The text from the request comes back unchanged, so the frame is the one this request caused.
    QCOMPARE((*system)[u"payload"_s][u"message"_s], u"boom"_s);
}

// Sockets and timers need an application object with an event loop but no window system, so the
// test also runs without a display.
QTEST_GUILESS_MAIN(RealtimeTest)
#include "tst_realtime.moc"
