// What one socket may make the realtime server hold: presence records and keys are capped, access
// token pushes are rate limited, and a socket that stops reading is closed instead of having its
// frames buffered without end. What one address or user may: its sockets are capped, and a user's
// access checks share one turn at the database however many sockets it opens.
// Runs on a private server instance over the backend's database.
#include "realtime_server.h"
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace realtime_test;

namespace {

QString status(const QJsonObject& reply)
{
    return reply[u"payload"_s][u"status"_s].toString();
}

// A websocket client over a bare TCP socket, so that it can stop reading.
class StalledClient
{
public:
    bool open(const QUrl& url)
    {
        m_socket.connectToHost(url.host(), quint16(url.port()));
        // The server runs on this thread: wait with the event loop turning.
        if (!waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        m_socket.write("GET " + url.path(QUrl::FullyEncoded).toUtf8() + '?' +
                       url.query(QUrl::FullyEncoded).toUtf8() +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                       "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray head;
        waitFor([&] {
            head += m_socket.readAll();
            return head.contains("\r\n\r\n");
        });
        return head.startsWith("HTTP/1.1 101");
    }

    // One masked text frame (a zero mask leaves the payload as it is).
    void sendText(const QByteArray& text)
    {
        QByteArray frame(1, char(0x81));
        if (text.size() < 126) {
            frame.append(char(0x80 | text.size()));
        } else {
            frame.append(char(0x80 | 126));
            frame.append(char(text.size() >> 8)).append(char(text.size() & 0xff));
        }
        frame.append(4, '\0').append(text);
        m_socket.write(frame);
        m_socket.flush();
    }

    // Reads until the server has answered something, then reads no more.
    bool stallAfterReply()
    {
        if (!waitFor([this] { return m_socket.bytesAvailable() > 0; }))
            return false;
        m_socket.readAll();
        m_socket.setReadBufferSize(1024);
        return true;
    }

    // Reads again, throwing the data away; true once the server has closed the connection.
    bool closedWhenDrained(int timeoutMs)
    {
        m_socket.setReadBufferSize(0);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_socket.readAll(); });
        m_socket.readAll();
        QDeadlineTimer deadline(timeoutMs);
        while (m_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
            QTest::qWait(20);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

private:
    template <typename Done> static bool waitFor(Done done)
    {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(10);
        return done();
    }

    QTcpSocket m_socket;
};

} // namespace

class RealtimeLimitsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PhoenixSocket> connectSocket();
    QString uniqueTopic() const
    {
        return u"realtime:limits_"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    static void eachMode()
    {
        QTest::addColumn<bool>("strict");
        QTest::newRow("trust") << false;
        QTest::newRow("strict") << true;
    }
    // Options for a private server over the backend's database, in the test row's mode.
    RealtimeServer::Options optionsInMode() const
    {
        QFETCH(bool, strict);
        RealtimeServer::Options options{m_backend.jwtSecret, m_backend.pgConnInfo};
        if (strict)
            options.pgConnInfo += u" options='-c app.trust_client_ids=off'"_s;
        return options;
    }

    Backend m_backend;
    LocalRealtime m_realtime;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void presenceRecordsAreCapped_data();
    void presenceRecordsAreCapped();
    void longPresenceKeyIsRefused();
    void tokenPushesAreRateLimited();
    void socketThatStopsReadingIsClosed();
    void socketsPerAddressAreCapped();
    void socketsPerUserAreCapped();
    void oneUsersSocketsShareOneTurn();
    void aBurstWaitsWhileOthersAreServed();
    void aQuietSocketGoesBeforeOnesServedSince();
    void anAddressesWaitingFramesAreBounded_data() { eachMode(); }
    void anAddressesWaitingFramesAreBounded();
    void anAddressesUntakenFramesAreBounded_data() { eachMode(); }
    void anAddressesUntakenFramesAreBounded();
};

void RealtimeLimitsTest::initTestCase()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_realtime.start(m_backend, 60000, &error), qPrintable(error));
}

void RealtimeLimitsTest::cleanupTestCase()
{
    m_realtime.stop();
}

std::unique_ptr<PhoenixSocket> RealtimeLimitsTest::connectSocket()
{
    auto socket = std::make_unique<PhoenixSocket>();
    if (!socket->open(m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey))))
        return nullptr;
    return socket;
}

void RealtimeLimitsTest::presenceRecordsAreCapped_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("tracked");
    QTest::newRow("small") << 100 << true;
    QTest::newRow("just under the cap") << 8000 << true;
    QTest::newRow("over the cap") << 9000 << false;
    QTest::newRow("a megabyte") << 1000000 << false;
}

void RealtimeLimitsTest::presenceRecordsAreCapped()
{
    QFETCH(int, bytes);
    QFETCH(bool, tracked);
    const QString topic = uniqueTopic();
    const QJsonObject config{{u"presence"_s, QJsonObject{{u"enabled"_s, true}}}};
    auto tracker = connectSocket();
    auto watcher = connectSocket();
    QVERIFY(tracker && watcher);
    QCOMPARE(status(tracker->join(topic, config)), u"ok"_s);
    QCOMPARE(status(watcher->join(topic, config)), u"ok"_s);
    QVERIFY(watcher->takeEvent(topic, u"presence_state"_s));

    const QString ref =
        tracker->push(topic, u"presence"_s,
                      QJsonObject{{u"type"_s, u"presence"_s},
                                  {u"event"_s, u"track"_s},
                                  {u"payload"_s, QJsonObject{{u"blob"_s, QString(bytes, u'x')}}}});
    const auto reply = tracker->takeReply(ref);
    QVERIFY(reply);
    QCOMPARE(status(*reply), tracked ? u"ok"_s : u"error"_s);
    const auto isDiff = [](const QJsonObject& frame) {
        return frame[u"event"_s] == u"presence_diff"_s;
    };
    if (tracked)
        QVERIFY(watcher->take(isDiff));
    else
        QVERIFY(watcher->staysQuiet(isDiff));
}

void RealtimeLimitsTest::longPresenceKeyIsRefused()
{
    auto socket = connectSocket();
    QVERIFY(socket);
    const auto config = [](int length) {
        return QJsonObject{
            {u"presence"_s, QJsonObject{{u"enabled"_s, true}, {u"key"_s, QString(length, u'k')}}}};
    };
    QCOMPARE(status(socket->join(uniqueTopic(), config(300))), u"error"_s);
    QCOMPARE(status(socket->join(uniqueTopic(), config(200))), u"ok"_s);
}

// A socket's burst of token pushes (one to each of its channels) is taken and acts: the last of
// it, a token about to expire, closes its channel when it expires. Pushes past the burst are
// refused and change nothing; the socket's other channel goes on as it was. (Exactly where the
// burst ends is pinned in tst_gateway_units, where time stands still.)
void RealtimeLimitsTest::tokenPushesAreRateLimited()
{
    const QString burstTopic = uniqueTopic();
    const QString topic = uniqueTopic();
    auto pusher = connectSocket();
    auto sender = connectSocket();
    QVERIFY(pusher && sender);
    QCOMPARE(status(pusher->join(burstTopic, {})), u"ok"_s);
    QCOMPARE(status(pusher->join(topic, {})), u"ok"_s);
    QCOMPARE(status(sender->join(topic, {})), u"ok"_s);
    const QString token = m_backend.token(u"authenticated"_s, 3600);
    QStringList refs;
    for (int i = 0; i < 99; ++i)
        refs.append(pusher->push(burstTopic, u"access_token"_s, {{u"access_token"_s, token}}));
    refs.append(pusher->push(burstTopic, u"access_token"_s,
                             {{u"access_token"_s, m_backend.token(u"authenticated"_s, 2)}}));
    QStringList pastBurst;
    for (int i = 0; i < 100; ++i)
        pastBurst.append(pusher->push(topic, u"access_token"_s, {{u"access_token"_s, token}}));
    const auto replyTo = [](const QStringList& sent) {
        return [sent](const QJsonObject& frame) {
            return frame[u"event"_s] == u"phx_reply"_s && sent.contains(frame[u"ref"_s].toString());
        };
    };
    const auto refused = pusher->take(replyTo(pastBurst));
    QVERIFY(refused);
    QCOMPARE(status(*refused), u"error"_s);
    QCOMPARE((*refused)[u"payload"_s][u"response"_s][u"reason"_s].toString(),
             u"too many access token pushes per second"_s);
    QVERIFY(pusher->staysQuiet(replyTo(refs), 0));

    const auto expired = pusher->takeEvent(burstTopic, u"system"_s, 5000);
    QVERIFY(expired);
    QCOMPARE((*expired)[u"payload"_s][u"message"_s].toString(), u"Token has expired"_s);
    QVERIFY(pusher->takeEvent(burstTopic, u"phx_close"_s));
    sender->push(topic, u"broadcast"_s,
                 QJsonObject{{u"type"_s, u"broadcast"_s},
                             {u"event"_s, u"after"_s},
                             {u"payload"_s, QJsonObject{}}});
    QVERIFY(pusher->takeEvent(topic, u"broadcast"_s));
    QVERIFY(!pusher->isClosed());
}

// A member that stops reading while a topic floods is closed; the sender keeps its socket.
void RealtimeLimitsTest::socketThatStopsReadingIsClosed()
{
    const QString topic = uniqueTopic();
    StalledClient stalled;
    QVERIFY(stalled.open(m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey))));
    stalled.sendText(R"({"topic":")" + topic.toUtf8() +
                     R"(","event":"phx_join","payload":{"config":{}},"ref":"1","join_ref":"1"})");
    QVERIFY(stalled.stallAfterReply());

    auto sender = connectSocket();
    QVERIFY(sender);
    QCOMPARE(status(sender->join(topic, {})), u"ok"_s);
    // 40 MB through a socket that reads 1 KB: far past what the server buffers for it.
    const QString blob(500 * 1024, u'x');
    for (int i = 0; i < 80; ++i) {
        sender->push(topic, u"broadcast"_s,
                     QJsonObject{{u"type"_s, u"broadcast"_s},
                                 {u"event"_s, u"flood"_s},
                                 {u"payload"_s, QJsonObject{{u"blob"_s, blob}}}});
        QTest::qWait(1);
    }
    QVERIFY(stalled.closedWhenDrained(30000));
    QVERIFY(sender->takeReply(sender->push(u"phoenix"_s, u"heartbeat"_s, {}), 10000));
    QVERIFY(!sender->isClosed());
}

// An address opens sockets up to its cap; the next one is closed, and one that closes makes room.
void RealtimeLimitsTest::socketsPerAddressAreCapped()
{
    LocalRealtime capped;
    QString error;
    QVERIFY2(capped.start(m_backend, 2, 64, &error), qPrintable(error));
    const QUrl url = capped.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    auto first = std::make_unique<PhoenixSocket>();
    PhoenixSocket second;
    PhoenixSocket third;
    QVERIFY(first->open(url) && second.open(url));
    QCOMPARE(status(second.join(uniqueTopic(), {})), u"ok"_s);
    third.open(url);
    QVERIFY(third.waitClosed());
    QCOMPARE(third.socket().closeReason(), u"too many sockets from this address"_s);

    first.reset();
    // The server forgets the closed socket when it sees it go; until then a new one is refused.
    const auto admitted = [&] {
        PhoenixSocket next;
        if (!next.open(url))
            return false;
        const QString ref = next.push(uniqueTopic(), u"phx_join"_s, {{u"config"_s, QJsonObject{}}});
        while (!next.isClosed()) {
            if (const auto reply = next.takeReply(ref, 0))
                return status(*reply) == u"ok"_s;
            QTest::qWait(10);
        }
        return false;
    };
    QTRY_VERIFY(admitted());
}

// A user's channels live on at most its cap of sockets. A further socket's join as the user, or
// a token push that would make it the user's, is refused at once, without asking the database
// (which is held up meanwhile); the user's own sockets and other users go on, and a socket that
// leaves the user's last channel makes room.
void RealtimeLimitsTest::socketsPerUserAreCapped()
{
    LocalRealtime capped;
    QString error;
    QVERIFY2(capped.start(m_backend, 2000, 2, &error), qPrintable(error));
    const QUrl url = capped.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    const QString user = m_backend.token(u"authenticated"_s, 3600, u"capped-user"_s);
    const QString other = m_backend.token(u"authenticated"_s, 3600, u"other-user"_s);
    PhoenixSocket first, second, third;
    QVERIFY(first.open(url) && second.open(url) && third.open(url));
    const QString firstTopic = uniqueTopic(), otherTopic = uniqueTopic();
    QCOMPARE(status(first.join(firstTopic, {}, user)), u"ok"_s);
    QCOMPARE(status(second.join(uniqueTopic(), {}, user)), u"ok"_s);
    QCOMPARE(status(second.join(uniqueTopic(), {}, user)), u"ok"_s);
    QCOMPARE(status(third.join(otherTopic, {}, other)), u"ok"_s);

    capped.server().setDatabaseDelay(60000);
    const QJsonObject refused = third.join(uniqueTopic(), {}, user);
    QCOMPARE(status(refused), u"error"_s);
    QCOMPARE(refused[u"payload"_s][u"response"_s][u"reason"_s].toString(),
             u"too many sockets for this user"_s);
    third.push(otherTopic, u"access_token"_s, {{u"access_token"_s, user}});
    const auto closed = third.takeEvent(otherTopic, u"system"_s);
    QVERIFY(closed);
    QCOMPARE((*closed)[u"payload"_s][u"message"_s].toString(), u"too many sockets for this user"_s);
    capped.server().setDatabaseDelay(0);

    QVERIFY(first.takeReply(first.push(firstTopic, u"phx_leave"_s, {})));
    QCOMPARE(status(third.join(uniqueTopic(), {}, user)), u"ok"_s);
}

// While one user's eight sockets have many joins waiting on a slow database, another user's join
// waits for about one of theirs, not for one per socket.
void RealtimeLimitsTest::oneUsersSocketsShareOneTurn()
{
    const QUrl url = m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    const QString flooder = m_backend.token(u"authenticated"_s, 3600, u"flooding-user"_s);
    std::vector<std::unique_ptr<PhoenixSocket>> flooders;
    for (int i = 0; i < 8; ++i) {
        flooders.push_back(std::make_unique<PhoenixSocket>());
        QVERIFY(flooders.back()->open(url));
    }
    PhoenixSocket innocent;
    QVERIFY(innocent.open(url));
    const auto isReply = [](const QJsonObject& frame) {
        return frame[u"event"_s] == u"phx_reply"_s;
    };
    int answered = 0;
    const auto countAnswers = [&] {
        for (const auto& socket : flooders)
            while (socket->take(isReply, 0))
                ++answered;
        return answered;
    };

    m_realtime.server().setDatabaseDelay(100);
    for (int join = 0; join < 4; ++join)
        for (const auto& socket : flooders)
            socket->push(uniqueTopic(), u"phx_join"_s,
                         {{u"config"_s, QJsonObject{}}, {u"access_token"_s, flooder}});
    // The first answer comes after every join above has been read.
    QTRY_VERIFY(countAnswers() > 0);
    const int before = answered;
    const QJsonObject reply = innocent.join(
        uniqueTopic(), {}, m_backend.token(u"authenticated"_s, 3600, u"innocent-user"_s));
    countAnswers();
    m_realtime.server().setDatabaseDelay(0);
    QCOMPARE(status(reply), u"ok"_s);
    // The one being asked when it came, and the one whose turn it was.
    QVERIFY2(answered - before <= 2,
             qPrintable(u"%1 of the flooder's joins went first"_s.arg(answered - before)));
}

// One socket's burst of broadcasts and another socket's heartbeat reach the server together: the
// heartbeat is answered after one of the burst, not after all of it, and the burst is relayed
// whole and in order.
void RealtimeLimitsTest::aBurstWaitsWhileOthersAreServed()
{
    const QUrl url = m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    const QString topic = uniqueTopic();
    PhoenixSocket bursting;
    PhoenixSocket other;
    QVERIFY(bursting.open(url) && other.open(url));
    QCOMPARE(status(bursting.join(topic, {})), u"ok"_s);
    QCOMPARE(status(other.join(topic, {})), u"ok"_s);

    // Both are in the server's socket buffers before it reads either (it runs on this thread).
    constexpr int kBurst = 300;
    for (int i = 0; i < kBurst; ++i)
        bursting.push(topic, u"broadcast"_s,
                      {{u"type"_s, u"broadcast"_s},
                       {u"event"_s, u"burst"_s},
                       {u"payload"_s, QJsonObject{{u"i"_s, i}}}});
    QVERIFY(bursting.socket().flush());
    const QString heartbeat = other.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(other.socket().flush());

    // What the other socket is sent, in order, up to the heartbeat's answer.
    const auto nextOf = [&](int timeoutMs) {
        return other.take(
            [&](const QJsonObject& frame) {
                return frame[u"event"_s] == u"broadcast"_s ||
                       (frame[u"event"_s] == u"phx_reply"_s && frame[u"ref"_s] == heartbeat);
            },
            timeoutMs);
    };
    int relayed = 0;
    for (;;) {
        const auto frame = nextOf(5000);
        QVERIFY(frame);
        if ((*frame)[u"event"_s] == u"phx_reply"_s)
            break;
        QCOMPARE((*frame)[u"payload"_s][u"payload"_s][u"i"_s].toInt(), relayed++);
    }
    QVERIFY2(relayed <= 2, qPrintable(u"%1 of the burst went first"_s.arg(relayed)));
    for (; relayed < kBurst; ++relayed) {
        const auto frame = nextOf(5000);
        QVERIFY(frame);
        QCOMPARE((*frame)[u"payload"_s][u"payload"_s][u"i"_s].toInt(), relayed);
    }
}

// Six sockets with a few broadcasts each and one socket quiet since before any of them was served
// reach the server together, the quiet one read last: its broadcast is relayed first.
void RealtimeLimitsTest::aQuietSocketGoesBeforeOnesServedSince()
{
    const QUrl url = m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    const QString topic = uniqueTopic();
    constexpr int kBusy = 6;
    constexpr int kFrames = 4;
    std::vector<std::unique_ptr<PhoenixSocket>> busy;
    for (int i = 0; i < kBusy; ++i) {
        busy.push_back(std::make_unique<PhoenixSocket>());
        QVERIFY(busy.back()->open(url));
    }
    PhoenixSocket quiet;
    PhoenixSocket watcher;
    QVERIFY(quiet.open(url) && watcher.open(url));
    QCOMPARE(status(quiet.join(topic, {})), u"ok"_s);
    for (const auto& socket : busy)
        QCOMPARE(status(socket->join(topic, {})), u"ok"_s);
    QCOMPARE(status(watcher.join(topic, {})), u"ok"_s);

    const auto broadcast = [&](PhoenixSocket& socket, int from, int i) {
        socket.push(topic, u"broadcast"_s,
                    {{u"type"_s, u"broadcast"_s},
                     {u"event"_s, u"turn"_s},
                     {u"payload"_s, QJsonObject{{u"from"_s, from}, {u"i"_s, i}}}});
        QVERIFY(socket.socket().flush());
    };
    for (int from = 0; from < kBusy; ++from)
        for (int i = 0; i < kFrames; ++i)
            broadcast(*busy[from], from, i);
    broadcast(quiet, kBusy, 0);

    QList<int> order; // the sender of each broadcast, as relayed
    while (order.size() < kBusy * kFrames + 1) {
        const auto frame = watcher.take(
            [](const QJsonObject& frame) { return frame[u"event"_s] == u"broadcast"_s; }, 5000);
        QVERIFY(frame);
        order.append((*frame)[u"payload"_s][u"payload"_s][u"from"_s].toInt());
    }
    QCOMPARE(order.indexOf(kBusy), 0);
}

// Two sockets of one address send more than it may have waiting, together, though each stays far
// under a socket's own bound: the one with more waiting is closed, whichever passed the bound,
// and the other is served.
// The two sockets act as two signed-in users: the bound is the address's, whoever signs in.
void RealtimeLimitsTest::anAddressesWaitingFramesAreBounded()
{
    LocalRealtime bounded;
    RealtimeServer::Options options = optionsInMode();
    options.maxInboundBytesPerAddress = 100'000;
    QString error;
    QVERIFY2(bounded.start(std::move(options), &error), qPrintable(error));
    const QUrl url = bounded.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    PhoenixSocket heavy;
    PhoenixSocket light;
    QVERIFY(heavy.open(url) && light.open(url));
    QCOMPARE(status(heavy.join(uniqueTopic(), {},
                               m_backend.token(u"authenticated"_s, 3600, u"heavy-user"_s))),
             u"ok"_s);
    QCOMPARE(status(light.join(uniqueTopic(), {},
                               m_backend.token(u"authenticated"_s, 3600, u"light-user"_s))),
             u"ok"_s);

    // 20 KB each as the server keeps them: 80 KB and 40 KB, read before either is handled.
    const QJsonObject broadcast{{u"type"_s, u"broadcast"_s},
                                {u"event"_s, u"bulk"_s},
                                {u"payload"_s, QJsonObject{{u"blob"_s, QString(9800, u'x')}}}};
    const QString topic = uniqueTopic();
    for (int i = 0; i < 4; ++i)
        heavy.push(topic, u"broadcast"_s, broadcast);
    QVERIFY(heavy.socket().flush());
    for (int i = 0; i < 2; ++i)
        light.push(topic, u"broadcast"_s, broadcast);
    const QString heartbeat = light.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(light.socket().flush());

    QVERIFY(heavy.waitClosed());
    QVERIFY(light.takeReply(heartbeat, 5000));
    QVERIFY(!light.isClosed());
}

// A socket that stops reading and a reader on one address: the stalled one is closed once the
// address has more waiting to be taken than it may, though far under a socket's own bound, and the
// reader gets every frame. The stalled socket and the reader act as two signed-in users.
void RealtimeLimitsTest::anAddressesUntakenFramesAreBounded()
{
    LocalRealtime bounded;
    RealtimeServer::Options options = optionsInMode();
    options.maxOutboundBytesPerAddress = 1024 * 1024;
    QString error;
    QVERIFY2(bounded.start(std::move(options), &error), qPrintable(error));
    const QUrl url = bounded.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    const QString topic = uniqueTopic();
    StalledClient stalled;
    QVERIFY(stalled.open(url));
    stalled.sendText(R"({"topic":")" + topic.toUtf8() +
                     R"(","event":"phx_join","payload":{"config":{},"access_token":")" +
                     m_backend.token(u"authenticated"_s, 3600, u"stalled-user"_s).toUtf8() +
                     R"("},"ref":"1","join_ref":"1"})");
    QVERIFY(stalled.stallAfterReply());
    PhoenixSocket reader;
    PhoenixSocket sender;
    QVERIFY(reader.open(url) && sender.open(url));
    QCOMPARE(
        status(reader.join(topic, {}, m_backend.token(u"authenticated"_s, 3600, u"reader-user"_s))),
        u"ok"_s);
    QCOMPARE(status(sender.join(topic, {})), u"ok"_s);

    // 6 MB: past what the kernel buffers for the stalled socket by more than the address's bound,
    // and under the 8 MiB a socket may have waiting on its own.
    const QString blob(500 * 1024, u'x');
    constexpr int kFrames = 12;
    for (int i = 0; i < kFrames; ++i) {
        sender.push(topic, u"broadcast"_s,
                    QJsonObject{{u"type"_s, u"broadcast"_s},
                                {u"event"_s, u"flood"_s},
                                {u"payload"_s, QJsonObject{{u"blob"_s, blob}}}});
        QTest::qWait(1);
    }
    for (int i = 0; i < kFrames; ++i)
        QVERIFY2(reader.takeEvent(topic, u"broadcast"_s, 10000), qPrintable(QString::number(i)));
    QVERIFY(stalled.closedWhenDrained(10000));
    QVERIFY(!reader.isClosed());
}

QTEST_GUILESS_MAIN(RealtimeLimitsTest)
#include "tst_realtime_limits.moc"
