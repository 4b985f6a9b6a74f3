/*
 * Accepts HTTP and WebSocket connections on the loopback address and routes each request to the
 * service named by its path. Sockets, connection objects and the realtime server belong to the
 * gateway's thread, while ordinary requests run in a pool of worker threads. A worker calls
 * dispatch and posts the response back to the gateway's thread, which alone writes to connections.
 * A response can be held until the realtime server has caught up with a change. Requests are
 * served only after start has prepared the database, the storage and story services and the
 * realtime server, in that order.
 */
#include "server.h"

#include "access_fence.h"
#include "realtime_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <optional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the number of worker threads and is also handed to the database pool, so both change
// together.
constexpr int kWorkers = 8;
const QByteArray kWebSocketPath = "/realtime/v1/websocket";

HttpResponse notFound()
{
    return HttpResponse::json(404, QJsonObject{{u"message"_s, u"no route matched"_s}});
}

// Looks at the full path, before dispatch strips __test. It has to cover the same routes that
// testHook passes on to realtimeHook, or those would touch the realtime server from a worker
// thread.
bool isRealtimeHook(const HttpRequest& request)
{
    return request.path.size() >= 2 && request.path[0] == u"__test"_s &&
           request.path[1] == u"realtime"_s;
}

} // namespace

// The services are built from m_config, because the config parameter has already been moved from.
// That requires m_config to be declared before them in the class.
Gateway::Gateway(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_pool(m_config.pgConnInfo, kWorkers),
      m_rest(m_config, m_pool), m_auth(m_config, m_pool), m_storage(m_config, m_pool),
      m_functions(m_config, m_pool, m_auth), m_stories(m_config, m_pool),
      m_websockets(u"korvantis-localbackend"_s, QWebSocketServer::NonSecureMode),
      m_bodyBudget(m_config.maxBufferedBodyBytes)
{
    m_workers.setMaxThreadCount(kWorkers);
    // Closed connections start this timer if it is idle, so a burst of them leads to one trim
    // about a second after the first, not one for each.
    m_trimTimer.setSingleShot(true);
    m_trimTimer.setInterval(1000);
#if defined(__GLIBC__)
    connect(&m_trimTimer, &QTimer::timeout, this, [] { malloc_trim(0); });
#endif
}

Gateway::~Gateway()
{
    // Workers still use the pools and services, so they must finish before any member is
    // destroyed. Deleting the connections here, in the destructor body, also means their destroyed
    // handlers still find m_connections and the timer alive.
    m_workers.waitForDone();
    // Connections hand their body budget back, so they go before it does.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
}

// Returns the port being listened on, or 0 with the reason in error. Listening comes last, so no
// request can arrive before the services are ready.
quint16 Gateway::start(QString* error)
{
    // The lease is dropped again at once; this only proves that the database can be reached, so
    // that a wrong connection string fails at startup and not at the first request.
    if (!m_pool.acquire(error))
        return 0;
    if (!m_storage.prepare(error))
        return 0;
    if (!m_stories.prepare(error))
        return 0;
    // Exists only from here on, and respond, acceptWebSockets and the realtime hooks use it
    // without a check. As a child of the gateway it is deleted along with it.
    m_realtime = new RealtimeServer(
        {m_config.jwtSecret, QString::fromUtf8(m_config.pgConnInfo), m_config.realtimeIdleTimeoutMs,
         m_config.realtimeSocketsPerAddress, m_config.realtimeSocketsPerUser},
        this);
    if (!m_realtime->start(error))
        return 0;
    connect(&m_websockets, &QWebSocketServer::newConnection, this, &Gateway::acceptWebSockets);
    connect(&m_listener, &QTcpServer::newConnection, this, &Gateway::acceptConnections);
    if (!m_listener.listen(QHostAddress::LocalHost, m_config.port)) {
        *error = u"cannot listen on 127.0.0.1:%1"_s.arg(m_config.port);
        return 0;
    }
    // Has to wait for listen: with a configured port of 0 the system picks a free one, and
    // serverPort returns the real number.
    if (m_config.publicUrl.isEmpty())
        m_config.publicUrl = u"http://127.0.0.1:%1"_s.arg(m_listener.serverPort());
    return m_listener.serverPort();
}

void Gateway::acceptConnections()
{
    HttpLimits limits;
    limits.maxBodyBytes = m_config.maxBodyBytes;
    limits.headerTimeoutMs = m_config.headerTimeoutMs;
    limits.idleTimeoutMs = m_config.httpIdleTimeoutMs;
    // Limits for single services, keyed by the name of the service.
    limits.serviceBodyBytes.insert(u"functions"_s, m_config.maxFunctionBodyBytes);
    // The form around a story file weighs a few hundred bytes; the worker checks the file itself.
    limits.serviceBodyBytes.insert(u"stories"_s, m_config.maxStoryBytes + 64 * 1024);
    limits.tooLargeErrors.insert(u"stories"_s,
                                 StoryWorker::tooLargeMessage(m_config.maxStoryBytes));
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        if (m_connections >= m_config.maxConnections) {
            refuseConnection(socket);
            continue;
        }
        auto* connection = new HttpConnection(socket, limits, &m_bodyBudget, kWebSocketPath, this);
        // Counted up here and down in the destroyed handler, so the count follows the lifetime of
        // the connection object however it ends.
        ++m_connections;
        connect(connection, &QObject::destroyed, this, [this] {
            --m_connections;
            if (!m_trimTimer.isActive())
                m_trimTimer.start();
        });
        connect(connection, &HttpConnection::requestReady, this,
                [this, connection](const HttpRequest& request) { serve(connection, request); });
        connect(connection, &HttpConnection::upgradeWanted, this, [this, connection] {
            QTcpSocket* raw = connection->releaseSocket();
            m_websockets.handleConnection(raw);
            // The handshake is already buffered: make the websocket server look at it.
            Q_EMIT raw->readyRead();
        });
    }
}

// Answers without creating an HttpConnection, so a refused socket does not count against the
// limit. disconnectFromHost sends the pending bytes before closing, and the socket deletes itself
// once disconnected. The abort after five seconds covers a peer that does not let the close
// finish; with the socket as its context, the timer lapses if the socket is already gone.
void Gateway::refuseConnection(QTcpSocket* socket)
{
    const HttpResponse busy =
        HttpResponse::json(503, QJsonObject{{u"message"_s, u"Too many connections"_s}})
            .withHeader("Retry-After", "1");
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(5000, socket, &QTcpSocket::abort);
    socket->write(serialiseResponse(busy, true));
    socket->disconnectFromHost();
}

void Gateway::acceptWebSockets()
{
    while (m_websockets.hasPendingConnections())
        m_realtime->acceptSocket(m_websockets.nextPendingConnection());
}

// Runs on the gateway's thread and returns without waiting for the worker.
void Gateway::serve(HttpConnection* connection, const HttpRequest& request)
{
    const auto log = [](const HttpRequest& r, const HttpResponse& response) {
        qInfo("%s /%s -> %d", r.method.constData(), qPrintable(r.path.join(u'/')), response.status);
    };
    // The realtime service lives on this thread, and so do its hooks.
    if (isRealtimeHook(request)) {
        const HttpResponse response = dispatch(request);
        log(request, response);
        connection->respond(response);
        return;
    }
    // The request is copied into the task, as the task may outlive the caller's reference. The
    // QPointer is only carried along by the worker and looked at again on the gateway's thread,
    // where connections are deleted.
    m_workers.start([this, request, connection = QPointer<HttpConnection>(connection), log] {
        HttpResponse response;
        // An exception must not end the process (a pool thread would terminate it).
        try {
            response = dispatch(request);
        } catch (const std::bad_alloc&) {
            response = HttpResponse::json(503, QJsonObject{{u"message"_s, u"Out of memory"_s}});
        } catch (const std::exception& e) {
            // The exception text goes to the log only; the client gets a general message.
            qWarning("request failed: %s", e.what());
            response = HttpResponse::json(500, QJsonObject{{u"message"_s, u"Internal error"_s}});
        }
        log(request, response);
        // Back to the socket's thread; the connection may have gone meanwhile.
        QMetaObject::invokeMethod(
            this, [this, connection, response] { respond(connection, response); },
            Qt::QueuedConnection);
    });
}

// An answer that may have ended someone's realtime access goes out once the realtime server has
// acted on it (RealtimeServer::afterChange), so that nothing its caller sends next reaches them.
void Gateway::respond(const QPointer<HttpConnection>& connection, HttpResponse response)
{
    // Responses without a fence go out at once, if their connection still exists.
    const std::optional<qint64> fence = access_fence::take(response);
    if (!fence) {
        if (connection)
            connection->respond(response);
        return;
    }
    // The connection is checked when the callback runs, because it can close during the wait.
    m_realtime->afterChange(*fence, [connection, response = std::move(response)] {
        if (connection)
            connection->respond(response);
    });
}

// Takes the request by value because it strips the routing part of the path before passing it on.
// For /rest/v1/users the REST service sees the path users alone.
HttpResponse Gateway::dispatch(HttpRequest request)
{
    // libpq takes C strings: a NUL would silently cut a value short.
    const bool jsonBody =
        request.path.value(0) != u"storage"_s && request.path.value(0) != u"stories"_s;
    if (hasNulInUrl(request) || (jsonBody && jsonHasNulEscape(request.body))) {
        return HttpResponse::json(400,
                                  QJsonObject{{u"code"_s, u"22021"_s},
                                              {u"message"_s, u"NUL characters are not allowed"_s}});
    }
    if (request.path.size() >= 1 && request.path.first() == u"__test"_s) {
        // With the hooks switched off, the answer is the same 404 as for an unknown route.
        if (!m_config.testHooks)
            return notFound();
        request.path.removeFirst();
        return testHook(request);
    }
    // Stories have no v1 segment, so this has to come before the version check, and the service
    // receives the path unshortened.
    if (request.path.value(0) == u"stories"_s)
        return m_stories.handle(request);
    if (request.path.size() < 2 || request.path[1] != u"v1"_s)
        return notFound();
    const QString service = request.path.first();
    request.path.remove(0, 2);
    if (service == u"rest"_s)
        return m_rest.handle(request);
    if (service == u"auth"_s)
        return m_auth.handle(request);
    if (service == u"storage"_s)
        return m_storage.handle(request);
    if (service == u"functions"_s)
        return m_functions.handle(request);
    return notFound();
}

// Expects the path without __test. Being enabled in the configuration is not enough: the caller
// also needs a valid token with the service role.
HttpResponse Gateway::testHook(const HttpRequest& request)
{
    QString error;
    const auto caller = authenticate(request, m_config.jwtSecret, &error);
    if (!caller || caller->role != u"service_role"_s)
        return HttpResponse::json(401, QJsonObject{{u"message"_s, u"service role key required"_s}});
    const QString hook = request.path.join(u'/');
    // A body that is not a JSON object gives an empty one, so missing fields read as empty text, 0
    // or false in the hooks below.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (hook == u"last_otp"_s && request.method == "GET")
        return m_auth.lastOtpHook(request.queryValue(u"email"_s));
    if (hook == u"approve"_s && request.method == "POST")
        return m_functions.approveHook(body.value(u"nonce"_s),
                                       body.value(u"username"_s).toString());
    // The division turns milliseconds into the seconds pg_sleep expects, so 250 sleeps for 0.25 s.
    // The lease lives until the return, which keeps the connection occupied for that time.
    if (hook == u"sleep"_s && request.method == "POST") {
        // Holds a worker and a database connection, as a slow query would.
        auto lease = m_pool.acquire(&error);
        if (!lease || !lease
                           ->exec("SELECT pg_sleep($1::float8 / 1000)",
                                  {QByteArray::number(body.value(u"ms"_s).toInt())})
                           .ok())
            return HttpResponse::json(503, QJsonObject{{u"message"_s, u"database unavailable"_s}});
        return HttpResponse::json(200, QJsonObject{});
    }
    if (request.method != "POST" || !hook.startsWith(u"realtime/"_s))
        return notFound();
    return realtimeHook(request);
}

// Calls the realtime server directly, so it must run on the gateway's thread; serve ensures this
// by not handing these requests to a worker.
HttpResponse Gateway::realtimeHook(const HttpRequest& request)
{
    const QString hook = request.path.join(u'/');
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (hook == u"realtime/drop_sockets"_s) {
        m_realtime->dropSockets(body.value(u"topic"_s).toString());
    } else if (hook == u"realtime/pause_heartbeat"_s) {
        m_realtime->setHeartbeatPaused(body.value(u"paused"_s).toBool(),
                                       body.value(u"topic"_s).toString());
    } else if (hook == u"realtime/database_delay"_s) {
        m_realtime->setDatabaseDelay(body.value(u"ms"_s).toInt());
    } else if (hook == u"realtime/change_delay"_s) {
        m_realtime->setChangeDelay(body.value(u"ms"_s).toInt());
    } else if (hook == u"realtime/check_answer_delay"_s) {
        m_realtime->setCheckAnswerDelay(body.value(u"ms"_s).toInt());
    } else if (hook == u"realtime/system_error"_s) {
        m_realtime->injectSystemError(body.value(u"topic"_s).toString(),
                                      body.value(u"message"_s).toString());
    } else {
        return notFound();
    }
    return HttpResponse::json(200, QJsonObject{});
}
