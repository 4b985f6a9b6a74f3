// The realtime server's test hooks and idle timeout, on a private server instance (the hooks
// act on every socket, so they must not touch the shared backend other tests use).
#include "realtime_server.h"
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QTest>
#include <QWebSocketServer>
#include <memory>

using namespace Qt::StringLiterals;
using namespace realtime_test;

class RealtimeHooksTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PhoenixSocket> connectSocket();
    bool heartbeatAnswered(PhoenixSocket* socket, int timeoutMs);

    Backend m_backend;
    std::unique_ptr<RealtimeServer> m_server;
    std::unique_ptr<QWebSocketServer> m_listener;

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
    m_server = std::make_unique<RealtimeServer>(
        RealtimeServer::Options{m_backend.jwtSecret, m_backend.pgConnInfo, 400});
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_listener =
        std::make_unique<QWebSocketServer>(u"realtime-test"_s, QWebSocketServer::NonSecureMode);
    QVERIFY(m_listener->listen(QHostAddress::LocalHost, 0));
    connect(m_listener.get(), &QWebSocketServer::newConnection, this, [this] {
        while (m_listener->hasPendingConnections())
            m_server->acceptSocket(m_listener->nextPendingConnection());
    });
}

void RealtimeHooksTest::cleanup()
{
    m_listener.reset();
    m_server.reset();
}

std::unique_ptr<PhoenixSocket> RealtimeHooksTest::connectSocket()
{
    auto socket = std::make_unique<PhoenixSocket>();
    const QUrl url(u"ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0"_s.arg(
        QString::number(m_listener->serverPort()), m_backend.anonKey));
    if (!socket->open(url))
        return nullptr;
    return socket;
}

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
    QVERIFY(idle->isClosed());
    QVERIFY(!busy->isClosed());
}

void RealtimeHooksTest::dropAllSockets()
{
    auto first = connectSocket();
    auto second = connectSocket();
    QVERIFY(first && second);
    QVERIFY(heartbeatAnswered(first.get(), 5000));
    m_server->dropSockets();
    QVERIFY(first->waitClosed());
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
    m_server->setHeartbeatPaused(true);
    QVERIFY(!heartbeatAnswered(socket.get(), 300));
    m_server->setHeartbeatPaused(false);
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
    m_server->injectSystemError(u"realtime:a"_s, u"failed"_s);
    const auto system = member->takeEvent(u"realtime:a"_s, u"system"_s, 1000);
    QVERIFY(system);
    QCOMPARE((*system)[u"payload"_s][u"message"_s], u"failed"_s);
    QCOMPARE((*system)[u"payload"_s][u"channel"_s], u"a"_s);
    QVERIFY(
        other->staysQuiet([](const QJsonObject& f) { return f[u"event"_s] == u"system"_s; }, 100));
}

QTEST_GUILESS_MAIN(RealtimeHooksTest)
#include "tst_realtime_hooks.moc"
