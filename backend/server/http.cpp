#include "http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

bool HttpRequest::hasQuery(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return true;
    }
    return false;
}

QString HttpRequest::queryValue(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

QByteArray HttpRequest::bearerOrApiKey() const
{
    const QByteArray authorization = header("authorization").trimmed();
    if (authorization.size() > 7 && authorization.first(7).toLower() == "bearer ")
        return authorization.sliced(7).trimmed();
    return header("apikey").trimmed();
}

HttpResponse HttpResponse::json(int status, const QJsonValue& value)
{
    QByteArray body;
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else // scalars: wrap in an array and strip it, QJsonDocument only holds containers
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).sliced(1);
    return rawJson(status, body);
}

HttpResponse HttpResponse::rawJson(int status, QByteArray body, QByteArray contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"Content-Type", contentType.isEmpty()
                                          ? QByteArray("application/json; charset=utf-8")
                                          : contentType});
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

bool hasNulInUrl(const HttpRequest& request)
{
    const auto nul = [](const QString& s) { return s.contains(QChar(u'\0')); };
    if (std::any_of(request.path.cbegin(), request.path.cend(), nul))
        return true;
    return std::any_of(request.query.cbegin(), request.query.cend(),
                       [&nul](const auto& item) { return nul(item.first) || nul(item.second); });
}

bool jsonHasNulEscape(QByteArrayView json)
{
    qsizetype backslashes = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] == '\\') {
            ++backslashes;
            continue;
        }
        if (backslashes % 2 == 1 && json[i] == 'u' && json.sliced(i).startsWith("u0000"))
            return true;
        backslashes = 0;
    }
    return false;
}

QStringList decodePathSegments(const QByteArray& encodedPath)
{
    QStringList segments;
    for (const QByteArray& part : encodedPath.split('/')) {
        if (!part.isEmpty())
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    }
    return segments;
}

QList<QPair<QString, QString>> decodeQuery(const QByteArray& encodedQuery)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray& part : encodedQuery.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.first(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.sliced(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

// A client that keeps sending after a refusal gets this long to read the answer.
constexpr int kDrainMs = 5000;

} // namespace

QByteArray serialiseResponse(const HttpResponse& response, bool close)
{
    QByteArray out;
    out.reserve(256 + response.body.size());
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
           "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "\r\n";
    out += response.body;
    return out;
}

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpLimits& limits,
                               QByteArray websocketPath, QObject* parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_websocketPath(std::move(websocketPath))
{
    m_socket->setParent(this);
    // A response goes out in one write; no waiting for the peer's delayed ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Bytes beyond this stay in the kernel until read: a fast sender cannot fill memory.
    m_socket->setReadBufferSize(256 * 1024);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, m_socket, &QTcpSocket::abort);
    readSocket();
}

QTcpSocket* HttpConnection::releaseSocket()
{
    QTcpSocket* socket = m_socket;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    socket->setReadBufferSize(0);
    m_socket = nullptr;
    m_state = State::Closed;
    deleteLater();
    return socket;
}

void HttpConnection::readSocket()
{
    if (!m_socket)
        return;
    if (m_state == State::Draining) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    if (m_state == State::Waiting || m_state == State::Closed)
        return; // read again once the response is out
    // At the start of a request keep the bytes re-readable, for a handover to websockets.
    if (m_state == State::Head && m_buffer.isEmpty() && !m_inTransaction) {
        m_socket->startTransaction();
        m_inTransaction = true;
    }
    m_buffer += m_socket->readAll();
    parse();
}

void HttpConnection::parse()
{
    while (m_state == State::Head || m_state == State::Body || m_state == State::Chunked) {
        if (m_state == State::Head) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                const qsizetype lineEnd = m_buffer.indexOf("\r\n");
                if (lineEnd < 0 && m_buffer.size() > m_limits.maxTargetBytes + 64)
                    return refuse(414, u"The request target is too long"_s);
                if (m_buffer.size() > m_limits.maxHeadBytes + m_limits.maxTargetBytes)
                    return refuse(431, u"The request headers are too large"_s);
                return;
            }
            if (!parseHead(headEnd))
                return;
            continue;
        }
        if (m_state == State::Body) {
            const qsizetype take = std::min<qint64>(m_bodyLeft, m_buffer.size());
            m_request.body += m_buffer.first(take);
            m_buffer.remove(0, take);
            m_bodyLeft -= take;
            if (m_bodyLeft > 0)
                return;
            finishRequest();
            return;
        }
        if (!parseChunks())
            return;
    }
}

bool HttpConnection::parseHead(qsizetype headEnd)
{
    const QByteArray head = m_buffer.first(headEnd);
    m_buffer.remove(0, headEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        refuse(400, u"Malformed request line"_s);
        return false;
    }
    QByteArray target = requestLine[1];
    if (target.size() > m_limits.maxTargetBytes) {
        refuse(414, u"The request target is too long"_s);
        return false;
    }
    if (head.size() - lines.first().size() > m_limits.maxHeadBytes ||
        lines.size() - 1 > m_limits.maxHeaders) {
        refuse(431, u"The request headers are too large"_s);
        return false;
    }
    m_request = HttpRequest();
    m_request.method = requestLine[0].toUpper();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            refuse(400, u"Malformed header line"_s);
            return false;
        }
        m_request.headers.insert(line.first(colon).trimmed().toLower(),
                                 line.sliced(colon + 1).trimmed());
    }
    // Absolute-form targets name the host first; only the path and query matter here.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.sliced(slash);
    }
    if (const qsizetype hash = target.indexOf('#'); hash >= 0)
        target.truncate(hash);
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.first(question);
    m_request.path = decodePathSegments(rawPath);
    m_request.query = decodeQuery(question < 0 ? QByteArray() : target.sliced(question + 1));

    const QByteArray connection = m_request.header("connection").toLower();
    m_keepAlive = requestLine[2] == "HTTP/1.0" ? connection.contains("keep-alive")
                                               : !connection.contains("close");

    const bool upgrade = m_request.header("upgrade").toLower() == "websocket";
    if (upgrade && rawPath == m_websocketPath && m_inTransaction) {
        m_socket->rollbackTransaction();
        m_inTransaction = false;
        m_state = State::Closed;
        Q_EMIT upgradeWanted();
        return false;
    }
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }

    if (m_request.header("transfer-encoding").toLower().contains("chunked")) {
        m_state = State::Chunked;
        return true;
    }
    const QByteArray length = m_request.header("content-length");
    bool ok = true;
    m_bodyLeft = length.isEmpty() ? 0 : length.toLongLong(&ok);
    if (!ok || m_bodyLeft < 0) {
        refuse(400, u"Invalid Content-Length"_s);
        return false;
    }
    // Refused before a byte of it is read.
    if (m_bodyLeft > m_limits.maxBodyBytes) {
        refuse(413, u"Payload too large"_s);
        return false;
    }
    if (m_bodyLeft > 0 && m_request.header("expect").toLower() == "100-continue")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_request.body.reserve(std::min<qint64>(m_bodyLeft, 1024 * 1024));
    m_state = State::Body;
    return true;
}

bool HttpConnection::parseChunks()
{
    while (true) {
        const qsizetype lineEnd = m_buffer.indexOf("\r\n");
        if (lineEnd < 0) {
            if (m_buffer.size() > 1024)
                refuse(400, u"Malformed chunk"_s);
            return false;
        }
        bool ok = false;
        const qint64 size =
            m_buffer.first(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            refuse(400, u"Malformed chunk"_s);
            return false;
        }
        if (m_request.body.size() + size > m_limits.maxBodyBytes) {
            refuse(413, u"Payload too large"_s);
            return false;
        }
        if (size == 0) {
            // Trailers are not used: wait for the blank line that ends them.
            const qsizetype end = m_buffer.indexOf("\r\n\r\n", lineEnd);
            if (end < 0)
                return false;
            m_buffer.remove(0, end + 4);
            finishRequest();
            return false;
        }
        if (m_buffer.size() < lineEnd + 2 + size + 2)
            return false;
        m_request.body += m_buffer.sliced(lineEnd + 2, size);
        m_buffer.remove(0, lineEnd + 2 + size + 2);
    }
}

void HttpConnection::finishRequest()
{
    m_state = State::Waiting;
    Q_EMIT requestReady(m_request);
}

void HttpConnection::respond(const HttpResponse& response)
{
    if (!m_socket || m_state != State::Waiting)
        return;
    m_socket->write(serialiseResponse(response, !m_keepAlive));
    if (!m_keepAlive) {
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Head;
    m_request = HttpRequest();
    if (!m_buffer.isEmpty())
        parse();
    else
        readSocket();
}

void HttpConnection::refuse(int status, const QString& message)
{
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }
    QJsonObject body{{u"message"_s, message}};
    if (status == 413)
        body.insert(u"code"_s, u"PGRST413"_s);
    m_socket->write(serialiseResponse(HttpResponse::json(status, body), true));
    // Stop reading the request; discard what still comes so the client gets to read the
    // answer, and close once it has or after a grace period.
    m_buffer.clear();
    m_request = HttpRequest();
    m_state = State::Draining;
    m_socket->skip(m_socket->bytesAvailable());
    m_drainTimer.start(kDrainMs);
    const auto halfClose = [this] {
        if (m_socket && m_socket->bytesToWrite() == 0)
            ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, halfClose);
    m_socket->flush();
    halfClose();
}
