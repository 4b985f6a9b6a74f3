// The realtime server's test hooks and idle timeout, on a private server instance (the hooks
// act on every socket, so they must not touch the shared backend other tests use).
#include "realtime_server.h"
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace realtime_test;

// Exercises the server's idle timeout and its hooks from the client side: each test opens sockets,
// acts on the server through m_realtime, and checks what the sockets receive or whether they
// close. The server is started before and stopped after each test function, so a pause or a drop
// can't carry over into the next.
class RealtimeHooksTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PhoenixSocket> connectSocket();
    bool heartbeatAnswered(PhoenixSocket* socket, int timeoutMs);

    Backend m_backend;
    LocalRealtime m_realtime;

private Q_SLOTS:
    void init();
    void cleanup();

    void idleSocketsAreDropped();
    void dropAllSockets();
    void pausedHeartbeatsGoUnanswered();
    void systemErrorReachesTopicOnly();
};

void RealtimeHooksTest::init()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    // The 400 ms idle timeout applies to every test here, so a socket that must survive can't be
    // left silent that long.
    QVERIFY2(m_realtime.start(m_backend, 400, &error), qPrintable(error));
}

void RealtimeHooksTest::cleanup()
{
    m_realtime.stop();
}

std::unique_ptr<PhoenixSocket> RealtimeHooksTest::connectSocket()
{
    auto socket = std::make_unique<PhoenixSocket>();
    const QUrl url = m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    if (!socket->open(url))
        return nullptr;
    return socket;
}

// Any reply to this push's own ref counts, whatever its status; a late reply to an earlier
// heartbeat doesn't.
bool RealtimeHooksTest::heartbeatAnswered(PhoenixSocket* socket, int timeoutMs)
{
    return socket->takeReply(socket->push(u"phoenix"_s, u"heartbeat"_s, {}), timeoutMs).has_value();
}

void RealtimeHooksTest::idleSocketsAreDropped()
{
    auto idle = connectSocket();
    auto busy = connectSocket();
    QVERIFY(idle && busy);
    // Frames every 100 ms keep a socket alive past the 400 ms timeout.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(heartbeatAnswered(busy.get(), 1000));
        QTest::qWait(100);
    }
    // The loop waited at least 8 x 100 = 800 ms, twice the timeout, while this socket sent
    // nothing.
    QVERIFY(idle->isClosed());
    QVERIFY(!busy->isClosed());
}

void RealtimeHooksTest::dropAllSockets()
{
    auto first = connectSocket();
    auto second = connectSocket();
    QVERIFY(first && second);
    QVERIFY(heartbeatAnswered(first.get(), 5000));
    m_realtime.server().dropSockets();
    QVERIFY(first->waitClosed());
    // This socket has sent no frame at all, so the drop must reach silent connections too.
    QVERIFY(second->waitClosed());
    // New connections are served as before.
    auto again = connectSocket();
    QVERIFY(again);
    QVERIFY(heartbeatAnswered(again.get(), 5000));
}

void RealtimeHooksTest::pausedHeartbeatsGoUnanswered()
{
    auto socket = connectSocket();
    QVERIFY(socket);
    m_realtime.server().setHeartbeatPaused(true);
    // The 300 ms wait stays under the idle timeout, so the same socket can be used again once
    // heartbeats resume.
    QVERIFY(!heartbeatAnswered(socket.get(), 300));
    m_realtime.server().setHeartbeatPaused(false);
    QVERIFY(heartbeatAnswered(socket.get(), 5000));
}

void RealtimeHooksTest::systemErrorReachesTopicOnly()
{
    auto member = connectSocket();
    auto other = connectSocket();
    QVERIFY(member && other);
    const QJsonObject config{{u"postgres_changes"_s, QJsonArray{}}};
    QCOMPARE(member->join(u"realtime:a"_s, config)[u"payload"_s][u"status"_s], u"ok"_s);
    QCOMPARE(other->join(u"realtime:b"_s, config)[u"payload"_s][u"status"_s], u"ok"_s);
    // The hook takes the full topic, while the channel field in the resulting frame carries it
    // without the realtime: prefix.
    m_realtime.server().injectSystemError(u"realtime:a"_s, u"failed"_s);
    const auto system = member->takeEvent(u"realtime:a"_s, u"system"_s, 1000);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"message"_s], u"failed"_s);
    QCOMPARE((*system)[u"payload"_s][u"channel"_s], u"a"_s);
    // Checked after the member has its frame, so the injection has already taken effect. The
    // predicate ignores the topic, so a system frame for any channel would fail the test.
    QVERIFY(
        other->staysQuiet([](const QJsonObject& f) { return f[u"event"_s] == u"system"_s; }, 100));
}

QTEST_GUILESS_MAIN(RealtimeHooksTest)
#include "tst_realtime_hooks.moc"
