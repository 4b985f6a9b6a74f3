#include "server.h"

#include "realtime_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

HttpResponse notFound()
{
    return HttpResponse::json(404, QJsonObject{{u"message"_s, u"no route matched"_s}});
}

} // namespace

Gateway::Gateway(Config config, QObject* parent)
    : QAbstractHttpServer(parent), m_config(std::move(config)), m_pool(m_config.pgConnInfo),
      m_rest(m_config, m_pool), m_auth(m_config, m_pool), m_storage(m_config, m_pool),
      m_functions(m_config, m_pool, m_auth)
{
}

Gateway::~Gateway() = default;

quint16 Gateway::start(QString* error)
{
    if (!m_pool.acquire(error))
        return 0;
    if (!m_storage.prepare(error))
        return 0;
    m_realtime = new RealtimeServer({m_config.jwtSecret, QString::fromUtf8(m_config.pgConnInfo),
                                     m_config.realtimeIdleTimeoutMs},
                                    this);
    if (!m_realtime->start(error))
        return 0;
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Gateway::acceptWebSockets);
    const quint16 port = listen(QHostAddress::LocalHost, m_config.port);
    if (port == 0)
        *error = u"cannot listen on 127.0.0.1:%1"_s.arg(m_config.port);
    return port;
}

void Gateway::acceptWebSockets()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (socket->requestUrl().path() != u"/realtime/v1/websocket"_s) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, u"unknown path"_s);
            socket.release()->deleteLater();
            continue;
        }
        m_realtime->acceptSocket(socket.release());
    }
}

bool Gateway::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Qt 6.4 also offers an upgrade request here after handing its socket to the websocket
    // server; answering it would write HTTP into the websocket stream.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    HttpRequest req;
    req.method = methodName(request.method());
    const QUrl url = request.url();
    req.path = decodePathSegments(url.path(QUrl::FullyEncoded).toUtf8());
    req.query = decodeQuery(url.query(QUrl::FullyEncoded).toUtf8());
    for (const auto& [name, value] : request.headers())
        req.headers.insert(name.toLower(), value);
    req.body = request.body();

    HttpResponse response = dispatch(req);
    qInfo("%s /%s -> %d", req.method.constData(), qPrintable(req.path.join(u'/')), response.status);

    auto responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    for (const auto& [name, value] : std::as_const(response.headers))
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    return true;
}

void Gateway::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

HttpResponse Gateway::dispatch(HttpRequest& request)
{
    if (request.body.size() > m_config.maxBodyBytes) {
        return HttpResponse::json(
            413, QJsonObject{{u"code"_s, u"PGRST413"_s}, {u"message"_s, u"Payload too large"_s}});
    }
    // libpq takes C strings: a NUL would silently cut a value short.
    const bool jsonBody = request.path.value(0) != u"storage"_s;
    if (hasNulInUrl(request) || (jsonBody && jsonHasNulEscape(request.body))) {
        return HttpResponse::json(400,
                                  QJsonObject{{u"code"_s, u"22021"_s},
                                              {u"message"_s, u"NUL characters are not allowed"_s}});
    }
    if (request.path.size() >= 1 && request.path.first() == u"__test"_s) {
        if (!m_config.testHooks)
            return notFound();
        request.path.removeFirst();
        return testHook(request);
    }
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

HttpResponse Gateway::testHook(const HttpRequest& request)
{
    QString error;
    const auto caller = authenticate(request, m_config.jwtSecret, &error);
    if (!caller || caller->role != u"service_role"_s)
        return HttpResponse::json(401, QJsonObject{{u"message"_s, u"service role key required"_s}});
    const QString hook = request.path.join(u'/');
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (hook == u"last_otp"_s && request.method == "GET")
        return m_auth.lastOtpHook(request.queryValue(u"email"_s));
    if (hook == u"approve"_s && request.method == "POST")
        return m_functions.approveHook(body.value(u"nonce"_s),
                                       body.value(u"username"_s).toString());
    if (request.method != "POST")
        return notFound();
    if (hook == u"realtime/drop_sockets"_s) {
        m_realtime->dropSockets(body.value(u"topic"_s).toString());
    } else if (hook == u"realtime/pause_heartbeat"_s) {
        m_realtime->setHeartbeatPaused(body.value(u"paused"_s).toBool(),
                                       body.value(u"topic"_s).toString());
    } else if (hook == u"realtime/system_error"_s) {
        m_realtime->injectSystemError(body.value(u"topic"_s).toString(),
                                      body.value(u"message"_s).toString());
    } else {
        return notFound();
    }
    return HttpResponse::json(200, QJsonObject{});
}
