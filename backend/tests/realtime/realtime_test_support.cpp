/*
 * Gives the tests a running backend's settings, an in-process realtime server, blocking SQL and a
 * recording websocket client. Backend turns client.env into URLs and signed tokens, which the
 * other helpers take as input. LocalRealtime and Database must be started or opened before their
 * other calls. PhoenixSocket feeds incoming frames into one inbox from its signal handlers, and
 * the take functions search that inbox while spinning the event loop. A frame therefore arrives
 * only while a test waits, and it stays in the inbox until a matching call removes it.
 */
#include "realtime_test_support.h"

#include "realtime_server.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocketServer>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace realtime_test {

std::optional<Backend> Backend::load(QString* error)
{
    return loadFrom(qEnvironmentVariable("KORVANTIS_LOCALBACKEND_DIR"), error);
}

// Fills the backend from KEY=value lines. On failure it writes the reason to error, which must not
// be null, and returns nullopt.
std::optional<Backend> Backend::loadFrom(const QString& dir, QString* error)
{
    QFile file(dir + u"/client.env"_s);
    if (dir.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *error = u"no client.env under KORVANTIS_LOCALBACKEND_DIR (%1)"_s.arg(dir);
        return std::nullopt;
    }
    QHash<QString, QString> env;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first '=', so "A=b=c" gives key A and value "b=c". Lines with no '=' or an
        // empty key are skipped, a repeated key keeps its last value, and trimming drops a
        // trailing carriage return.
        if (equals > 0)
            env.insert(QString::fromUtf8(line.first(equals)),
                       QString::fromUtf8(line.sliced(equals + 1)).trimmed());
    }
    Backend backend;
    backend.url = QUrl(env.value(u"SUPABASE_URL"_s));
    backend.anonKey = env.value(u"SUPABASE_ANON_KEY"_s);
    backend.serviceKey = env.value(u"SUPABASE_SERVICE_ROLE_KEY"_s);
    backend.jwtSecret = env.value(u"LOCALBACKEND_JWT_SECRET"_s).toUtf8();
    // The quotes keep an empty value legal in a libpq connection string. All four values are
    // substituted in one pass, so a percent sign inside one is not taken for a placeholder.
    backend.pgConnInfo = u"host='%1' port='%2' dbname='%3' user='%4'"_s.arg(
        env.value(u"PGHOST"_s), env.value(u"PGPORT"_s), env.value(u"PGDATABASE"_s),
        env.value(u"PGUSER"_s));
    // An empty URL counts as invalid. The service key and the PG values are not checked here, so
    // leaving them out shows up only where a test uses them.
    if (!backend.url.isValid() || backend.anonKey.isEmpty() || backend.jwtSecret.isEmpty()) {
        *error = u"client.env lacks SUPABASE_URL, SUPABASE_ANON_KEY or the JWT secret"_s;
        return std::nullopt;
    }
    return backend;
}

// Works on a copy of the HTTP URL: host and port stay, while scheme, path and query are replaced.
QUrl Backend::socketUrl(const QString& query) const
{
    QUrl socketUrl = url;
    socketUrl.setScheme(u"ws"_s);
    socketUrl.setPath(u"/realtime/v1/websocket"_s);
    socketUrl.setQuery(query);
    return socketUrl;
}

// Joins base64url(header), base64url(claims) and the signature with dots. A negative expiresIn
// gives a token that has already expired: -60 puts exp one minute in the past.
QString Backend::token(const QString& role, qint64 expiresIn, const QString& sub,
                       const QJsonObject& extraClaims) const
{
    // JWT segments use the URL alphabet without '=' padding.
    constexpr auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QJsonObject header{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}};
    QJsonObject claims = extraClaims;
    // Inserted after the extra claims, so role, sub and exp from the arguments win over entries of
    // the same name in extraClaims.
    claims.insert(u"role"_s, role);
    claims.insert(u"sub"_s, sub);
    claims.insert(u"exp"_s, QDateTime::currentSecsSinceEpoch() + expiresIn);
    const QByteArray input = QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(base64) +
                             '.' +
                             QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(base64);
    // The MAC covers the encoded text with its dot, not the raw JSON, so input has to be the exact
    // bytes that go into the token.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(input, jwtSecret, QCryptographicHash::Sha256);
    return QString::fromLatin1(input + '.' + signature.toBase64(base64));
}

// Defined here because the header only forward-declares QWebSocketServer, and the unique_ptr
// member needs the complete type.
LocalRealtime::LocalRealtime() = default;

LocalRealtime::~LocalRealtime()
{
    stop();
}

bool LocalRealtime::start(const Backend& backend, int idleTimeoutMs, QString* error)
{
    return start(RealtimeServer::Options{backend.jwtSecret, backend.pgConnInfo, idleTimeoutMs},
                 error);
}

bool LocalRealtime::start(const Backend& backend, int socketsPerAddress, int socketsPerUser,
                          QString* error)
{
    // Only the caps are changed; the idle timeout keeps the default from Options.
    RealtimeServer::Options options{backend.jwtSecret, backend.pgConnInfo};
    options.maxSocketsPerAddress = socketsPerAddress;
    options.maxSocketsPerUser = socketsPerUser;
    return start(std::move(options), error);
}

// The other two overloads end here. The server starts before the listener exists, because the
// connection handler passes sockets straight to m_server. Either step can fail, with its reason in
// error.
bool LocalRealtime::start(RealtimeServer::Options options, QString* error)
{
    m_server = std::make_unique<RealtimeServer>(std::move(options));
    if (!m_server->start(error))
        return false;
    m_listener =
        std::make_unique<QWebSocketServer>(u"realtime-test"_s, QWebSocketServer::NonSecureMode);
    // Port 0 lets the system choose a free port, which socketUrl reads back from the listener.
    if (!m_listener->listen(QHostAddress::LocalHost, 0)) {
        *error = m_listener->errorString();
        return false;
    }
    // The listener is also the context object, so the handler is disconnected when the listener is
    // destroyed. The loop drains the whole queue, since several connections may be pending at one
    // signal.
    QObject::connect(m_listener.get(), &QWebSocketServer::newConnection, m_listener.get(), [this] {
        while (m_listener->hasPendingConnections())
            m_server->acceptSocket(m_listener->nextPendingConnection());
    });
    return true;
}

// The listener goes first so that no new connection can reach a destroyed server. Resetting an
// empty pointer does nothing, so this may run before a start or twice, as it does when a test
// stops the server and the destructor follows.
void LocalRealtime::stop()
{
    m_listener.reset();
    m_server.reset();
}

// Needs a successful start, since the port comes from the listener.
QUrl LocalRealtime::socketUrl(const QString& query) const
{
    QUrl url(u"ws://127.0.0.1/realtime/v1/websocket"_s);
    url.setPort(m_listener->serverPort());
    url.setQuery(query);
    return url;
}

Database::~Database()
{
    if (m_conn)
        PQfinish(m_conn);
}

// PQconnectdb hands back a connection object even when connecting fails. It is kept in m_conn so
// that its error text can be read and the destructor can free it.
bool Database::open(const QString& connInfo, QString* error)
{
    m_conn = PQconnectdb(connInfo.toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(m_conn));
        return false;
    }
    return true;
}

// Sends one statement with text parameters and text results; the server infers the parameter
// types. The caller must PQclear the result.
PGresult* Database::run(const QString& sql, const QStringList& params)
{
    // Owns the encoded bytes. The pointers in values refer to them, so the list has to live until
    // PQexecParams returns. A null QString becomes an empty string here, not SQL NULL.
    QList<QByteArray> utf8;
    std::vector<const char*> values;
    for (const QString& param : params)
        utf8.append(param.toUtf8());
    for (const QByteArray& value : utf8)
        values.push_back(value.constData());
    return PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                        values.data(), nullptr, nullptr, 0);
}

QString Database::exec(const QString& sql, const QStringList& params)
{
    PGresult* result = run(sql, params);
    const ExecStatusType status = PQresultStatus(result);
    // The message belongs to the result, so it is copied into a QString before PQclear.
    const QString error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                              ? QString()
                              : QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    return error;
}

// A SQL NULL in the first column comes back as an empty string, while nullopt means an error or no
// row.
std::optional<QString> Database::value(const QString& sql, const QStringList& params)
{
    PGresult* result = run(sql, params);
    std::optional<QString> value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
        value = QString::fromUtf8(PQgetvalue(result, 0, 0));
    PQclear(result);
    return value;
}

// Returns true once the websocket handshake completes within five seconds. That does not show that
// the server accepts the key: it may still close the connection afterwards.
bool PhoenixSocket::open(const QUrl& url, const QByteArray& apiKeyHeader)
{
    // Fixes the frame format for both directions. It is set before the socket opens, so the first
    // frame is already parsed the right way.
    m_version2 = QUrlQuery(url).queryItemValue(u"vsn"_s) == u"2.0.0"_s;
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &PhoenixSocket::receiveText);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &PhoenixSocket::receiveBinary);
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
    // Created before open so that the connected signal cannot be missed.
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    QNetworkRequest request(url);
    if (!apiKeyHeader.isEmpty())
        request.setRawHeader("x-api-key", apiKeyHeader);
    m_socket.open(request);
    return connected.wait(5000);
}

void PhoenixSocket::receiveText(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!m_version2) {
        m_inbox.append(document.object());
        return;
    }
    // A 2.0.0 frame is an array in the order join_ref, ref, topic, event, payload. Naming the
    // slots lets the same predicates serve both versions.
    const QJsonArray array = document.array();
    m_inbox.append(QJsonObject{{u"join_ref"_s, array.at(0)},
                               {u"ref"_s, array.at(1)},
                               {u"topic"_s, array.at(2)},
                               {u"event"_s, array.at(3)},
                               {u"payload"_s, array.at(4)}});
}

// A broadcast (kind 4): kind, sizes of topic, event and metadata, encoding, then the fields.
void PhoenixSocket::receiveBinary(const QByteArray& data)
{
    // The header is five bytes long, so this check must precede the reads below. Other frames are
    // recorded under a marker event rather than dropped.
    if (data.size() < 5 || data[0] != 4) {
        m_inbox.append(QJsonObject{{u"event"_s, u"unknown binary frame"_s}});
        return;
    }
    // The casts keep sizes from 128 to 255 from turning negative where char is signed.
    const int topicSize = quint8(data[1]);
    const int eventSize = quint8(data[2]);
    const int metaSize = quint8(data[3]);
    const bool json = data[4] == 1;
    // With a 10-byte topic, a 6-byte event and no metadata, the topic starts at 5, the event at 15
    // and the payload at 21, running to the end of the frame.
    qsizetype offset = 5;
    const QString topic = QString::fromUtf8(data.mid(offset, topicSize));
    offset += topicSize;
    const QString event = QString::fromUtf8(data.mid(offset, eventSize));
    offset += eventSize;
    const QByteArray meta = data.mid(offset, metaSize);
    offset += metaSize;
    const QByteArray payload = data.mid(offset);
    QJsonObject inner{{u"type"_s, u"broadcast"_s}, {u"event"_s, event}};
    if (json)
        inner.insert(u"payload"_s, QJsonDocument::fromJson(payload).object());
    else
        inner.insert(u"bytes"_s, QString::fromLatin1(payload.toBase64()));
    if (!meta.isEmpty())
        inner.insert(u"meta"_s, QJsonDocument::fromJson(meta).object());
    m_inbox.append(QJsonObject{{u"topic"_s, topic},
                               {u"event"_s, u"broadcast"_s},
                               {u"payload"_s, inner},
                               {u"ref"_s, QJsonValue()},
                               {u"join_ref"_s, QJsonValue()},
                               {u"binary"_s, true}});
}

// Takes the next number as ref and returns it for takeReply. An empty joinRef is sent as null.
QString PhoenixSocket::push(const QString& topic, const QString& event, const QJsonObject& payload,
                            const QString& joinRef)
{
    const QString ref = QString::number(m_nextRef++);
    const QJsonValue joinRefValue = joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef);
    QJsonDocument document;
    if (m_version2) {
        document.setArray(QJsonArray{joinRefValue, ref, topic, event, payload});
    } else {
        document.setObject(QJsonObject{{u"topic"_s, topic},
                                       {u"event"_s, event},
                                       {u"payload"_s, payload},
                                       {u"ref"_s, ref},
                                       {u"join_ref"_s, joinRefValue}});
    }
    m_socket.sendTextMessage(QString::fromUtf8(document.toJson()));
    return ref;
}

// A broadcast push (kind 3): kind, sizes of join_ref, ref, topic, event and metadata, the
// payload encoding (1 JSON, 0 binary), then the fields and the payload.
QString PhoenixSocket::pushBinaryBroadcast(const QString& topic, const QString& event,
                                           const QByteArray& payload, bool json,
                                           const QString& joinRef, const QByteArray& metadata)
{
    const QString ref = QString::number(m_nextRef++);
    // This order is the wire order, and both loops below depend on it. Each size takes one byte,
    // so a field must stay below 256 bytes. The header comes to seven bytes: kind, five sizes and
    // encoding.
    const QList<QByteArray> fields{joinRef.toUtf8(), ref.toUtf8(), topic.toUtf8(), event.toUtf8(),
                                   metadata};
    QByteArray frame(1, char(3));
    for (const QByteArray& field : fields)
        frame.append(char(field.size()));
    frame.append(char(json ? 1 : 0));
    for (const QByteArray& field : fields)
        frame.append(field);
    frame.append(payload);
    m_socket.sendBinaryMessage(frame);
    return ref;
}

QJsonObject PhoenixSocket::join(const QString& topic, const QJsonObject& config,
                                const QString& accessToken)
{
    QJsonObject payload{{u"config"_s, config}};
    if (!accessToken.isEmpty())
        payload.insert(u"access_token"_s, accessToken);
    // Reads the counter without advancing it, because push will take the same number. With
    // m_nextRef at 5, join_ref and ref are both "5".
    const QString ref = QString::number(m_nextRef);
    push(topic, u"phx_join"_s, payload, ref);
    // A timeout gives an empty object, whose status reads as an empty string.
    return takeReply(ref).value_or(QJsonObject{});
}

// Searches from the oldest frame and leaves those that do not match for later calls, so tests may
// ask for frames in a different order from their arrival.
std::optional<QJsonObject> PhoenixSocket::take(const Predicate& matches, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (qsizetype i = 0; i < m_inbox.size(); ++i) {
            if (matches(m_inbox.at(i)))
                return m_inbox.takeAt(i);
        }
        // Checked after the scan, so a timeout of 0 still looks through the inbox once.
        if (deadline.hasExpired())
            return std::nullopt;
        // Runs the event loop, which is what lets the receive handlers add frames.
        QTest::qWait(10);
    }
}

std::optional<QJsonObject> PhoenixSocket::takeReply(const QString& ref, int timeoutMs)
{
    return take(
        [ref](const QJsonObject& frame) {
            return frame[u"event"_s] == u"phx_reply"_s && frame[u"ref"_s] == ref;
        },
        timeoutMs);
}

std::optional<QJsonObject> PhoenixSocket::takeEvent(const QString& topic, const QString& event,
                                                    int timeoutMs)
{
    return take(
        [topic, event](const QJsonObject& frame) {
            return frame[u"topic"_s] == topic && frame[u"event"_s] == event;
        },
        timeoutMs);
}

// Frames already in the inbox count too, and a match that breaks the silence is removed by the
// search.
bool PhoenixSocket::staysQuiet(const Predicate& matches, int waitMs)
{
    return !take(matches, waitMs).has_value();
}

bool PhoenixSocket::waitClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_closed && !deadline.hasExpired())
        QTest::qWait(10);
    return m_closed;
}

} // namespace realtime_test
