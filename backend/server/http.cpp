/*
 * Reads HTTP/1.x requests from a socket and writes the answers, one request at a time per
 * connection. readSocket() fills a buffer, and parse() moves through the states Head, then Body or
 * Chunked, until finishRequest() emits the request and waits. respond() then writes the answer,
 * streams a file if there is one, and either closes or starts on the next request, which may
 * already be buffered. A websocket upgrade leaves this path by handing the socket over with its
 * head unread. refuse() ends the connection from any reading state, and body bytes are charged to
 * a shared budget until the answer is written.
 */
#include "http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

bool HttpRequest::hasQuery(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return true;
    }
    return false;
}

// The first of several equal keys wins. An absent key and an empty value both give an empty
// string; hasQuery() tells them apart.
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
    // The scheme is matched in any case, and its seven characters include the space. Any other
    // scheme, or a bearer without a token, falls through to the apikey header.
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

// Splits before decoding, so an encoded slash stays inside its segment: /a%2Fb//c/ gives "a/b" and
// "c". Empty segments are dropped.
QStringList decodePathSegments(const QByteArray& encodedPath)
{
    QStringList segments;
    for (const QByteArray& part : encodedPath.split('/')) {
        if (!part.isEmpty())
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    }
    return segments;
}

// Splitting also comes before decoding here, so %26 and %3D can occur in keys and values. Order
// and repeated keys are kept, a part without '=' gets an empty value, and '+' is not turned into a
// space.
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

bool isHeaderToken(QByteArrayView text)
{
    static constexpr QByteArrayView kSymbols = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kSymbols.contains(c);
    });
}

// Rejects control characters except tab, above all CR and LF, which would let a value start a new
// header line. Bytes from 0x80 up pass.
bool isSafeHeaderValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

// Accepts a comma-separated list of directives, each a token with an optional =token or ="quoted
// text". "max-age=60, private" passes; an empty text, a trailing comma or a space around '='
// fails, because a token is then missing or a comma is expected.
bool isValidCacheControl(QByteArrayView text)
{
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    const auto token = [&] {
        const qsizetype start = i;
        while (i < text.size() && text[i] != '=' && text[i] != ',' && text[i] != ' ' &&
               text[i] != '\t' && text[i] != '"')
            ++i;
        return i > start && isHeaderToken(text.sliced(start, i - start));
    };
    const auto quoted = [&] {
        // Starts on the opening quote and leaves i just past the closing one. A backslash takes
        // the next character with it, so an escaped quote does not end the string, but control
        // characters are refused even when escaped.
        for (++i; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            if (c == '\\' && ++i >= text.size())
                return false;
            const auto q = static_cast<unsigned char>(text[i]);
            if ((q < 0x20 && q != '\t') || q == 0x7f)
                return false;
        }
        return false;
    };
    skipSpace();
    while (true) {
        if (!token())
            return false;
        if (i < text.size() && text[i] == '=') {
            ++i;
            if (i < text.size() && text[i] == '"' ? !quoted() : !token())
                return false;
        }
        skipSpace();
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
        skipSpace();
    }
}

// Accepts digits only: no sign, space or prefix. Base 16 also takes letters in either case.
std::optional<qint64> parseHttpSize(QByteArrayView text, int base)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. The largest qint64 ends in
        // 807: a prefix equal to the maximum divided by ten may still take a 7, but not an 8.
        if (value > (std::numeric_limits<qint64>::max() - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

FileBody::~FileBody()
{
    if (fd >= 0)
        ::close(fd);
}

bool BodyBudget::reserve(qint64 bytes)
{
    // Compares with the room left instead of adding, so a huge request cannot overflow the sum. A
    // refusal changes nothing.
    if (bytes > m_limit - m_inUse)
        return false;
    m_inUse += bytes;
    return true;
}

void BodyBudget::release(qint64 bytes)
{
    m_inUse -= bytes;
#if defined(__GLIBC__)
    // Large bodies leave the heap fragmented; give it back once none is held.
    if (m_inUse == 0 && bytes >= 1024 * 1024)
        malloc_trim(0);
#endif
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
    case 408:
        return "Request Timeout";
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
        // Codes not listed get a generic phrase: 202 reads "OK" and 502 reads "Error".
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
    // A file's size is announced here but its bytes are not in the output; sendFileBody() sends
    // them after this head.
    const qint64 length = response.file ? response.file->size : response.body.size();
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
           "\r\n";
    for (const auto& [name, value] : response.headers) {
        if (!isHeaderToken(name) || !isSafeHeaderValue(value)) {
            qWarning("response header %s left out: not a safe header", name.constData());
            continue;
        }
        out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "\r\n";
    out += response.body;
    return out;
}

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpLimits& limits, BodyBudget* budget,
                               QByteArray websocketPath, QObject* parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_budget(budget),
      m_websocketPath(std::move(websocketPath))
{
    m_socket->setParent(this);
    // A response goes out in one write; no waiting for the peer's delayed ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Bytes beyond this stay in the kernel until read: a fast sender cannot fill memory.
    m_socket->setReadBufferSize(256 * 1024);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_state == State::Sending)
            sendFileBody();
    });
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, m_socket, &QTcpSocket::abort);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &HttpConnection::timedOut);
    // The state and the idle clock must be set before the first read, which may go straight into
    // parsing.
    awaitRequest();
    readSocket();
}

HttpConnection::~HttpConnection()
{
    releaseBody();
}

// Hands the socket to the caller, who then owns it. The signals are cut first so that its later
// events no longer reach this object, the read limit is lifted, and the null m_socket turns
// pending callbacks into no-ops until this object is deleted.
QTcpSocket* HttpConnection::releaseSocket()
{
    QTcpSocket* socket = m_socket;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    socket->setReadBufferSize(0);
    m_socket = nullptr;
    m_state = State::Closed;
    m_timeout.stop();
    releaseBody();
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
    if (m_state == State::Waiting || m_state == State::Sending || m_state == State::Closed)
        return; // read again once the response is out
    // At the start of a request keep the bytes re-readable, for a handover to websockets.
    if (m_state == State::Head && m_buffer.isEmpty() && !m_inTransaction) {
        m_socket->startTransaction();
        m_inTransaction = true;
    }
    // The old size shows whether bytes really came. Only then, and only within a body, is the idle
    // clock restarted; the head's deadline is left alone.
    const qsizetype before = m_buffer.size();
    try {
        m_buffer += m_socket->readAll();
        // A body that makes progress is not idle.
        if (m_buffer.size() > before && m_state != State::Head)
            m_timeout.start(m_limits.idleTimeoutMs);
        parse();
    } catch (const std::bad_alloc&) {
        refuse(413, u"Payload too large"_s);
    } catch (const std::exception&) {
        refuse(400, u"Malformed request"_s);
    }
}

// Runs as long as the buffer lets the state advance, since one read can hold a head and its whole
// body. It returns when more bytes are needed or the connection has left the reading states.
void HttpConnection::parse()
{
    while (m_state == State::Head || m_state == State::Body || m_state == State::Chunked) {
        if (m_state == State::Head) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                const qsizetype lineEnd = m_buffer.indexOf("\r\n");
                // Without a line end yet, the 64 extra bytes leave room for the method and version
                // around the target.
                if (lineEnd < 0 && m_buffer.size() > m_limits.maxTargetBytes + 64)
                    return refuse(414, u"The request target is too long"_s);
                if (m_buffer.size() > m_limits.maxHeadBytes + m_limits.maxTargetBytes)
                    return refuse(431, u"The request headers are too large"_s);
                // The head's clock runs from its first byte, however slowly the rest comes.
                if (!m_buffer.isEmpty() && !m_headStarted) {
                    m_headStarted = true;
                    m_timeout.start(m_limits.headerTimeoutMs);
                }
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
            // A request without a body also passes here with nothing left to take, and is finished
            // at once.
            if (m_bodyLeft > 0)
                return;
            finishRequest();
            // A handler may answer inside the signal, and respond() can then parse the next
            // request in a nested call, so nothing here may touch the state afterwards.
            return;
        }
        if (!parseChunks())
            return;
    }
}

bool HttpConnection::parseHead(qsizetype headEnd)
{
    const QByteArray head = m_buffer.first(headEnd);
    // The four extra bytes are the blank line. What remains is the body or the start of the next
    // request.
    m_buffer.remove(0, headEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Exactly three parts are required, so a doubled space, which yields an empty fourth part, is
    // refused.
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
    m_request.client = m_socket->peerAddress().toString();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // A name is a token right before its colon (no folded lines); a value carries no
        // CR, LF or other control character that could end up in a header we write.
        const qsizetype colon = line.indexOf(':');
        const QByteArray value = colon < 0 ? QByteArray() : line.sliced(colon + 1).trimmed();
        if (colon <= 0 || !isHeaderToken(line.first(colon)) || !isSafeHeaderValue(value)) {
            refuse(400, u"Malformed header line"_s);
            return false;
        }
        m_request.headers.insert(line.first(colon).toLower(), value);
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

    // HTTP/1.0 closes unless keep-alive is asked for; other 1.x versions stay open unless close is
    // asked for.
    const QByteArray connection = m_request.header("connection").toLower();
    m_keepAlive = requestLine[2] == "HTTP/1.0" ? connection.contains("keep-alive")
                                               : !connection.contains("close");

    const bool upgrade = m_request.header("upgrade").toLower() == "websocket";
    // The rollback puts the head back into the socket for its new owner to read again. It needs an
    // open transaction, so an upgrade whose first bytes were already buffered behind an earlier
    // request is handled as an ordinary request.
    if (upgrade && rawPath == m_websocketPath && m_inTransaction) {
        m_socket->rollbackTransaction();
        m_inTransaction = false;
        m_state = State::Closed;
        m_timeout.stop();
        Q_EMIT upgradeWanted();
        return false;
    }
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }

    m_bodyCap =
        std::min(m_limits.maxBodyBytes,
                 m_limits.serviceBodyBytes.value(m_request.path.value(0), m_limits.maxBodyBytes));
    // Chunked framing takes precedence, and Content-Length is then not looked at. The total is
    // unknown, so nothing is reserved yet; each chunk reserves its own size.
    if (m_request.header("transfer-encoding").toLower().contains("chunked")) {
        m_chunkLeft = 0;
        m_chunkEndPending = false;
        return startBody(State::Chunked, 0);
    }
    const QByteArray length = m_request.header("content-length");
    const auto announced = length.isEmpty() ? std::optional<qint64>(0) : parseHttpSize(length, 10);
    if (!announced) {
        refuse(400, u"Invalid Content-Length"_s);
        return false;
    }
    // Refused before a byte of it is read.
    if (*announced > m_bodyCap) {
        refuse(413, u"Payload too large"_s);
        return false;
    }
    if (!startBody(State::Body, *announced))
        return false;
    m_bodyLeft = *announced;
    // Sent only after the size has passed both the cap and the budget, so a client that waits does
    // not upload a body about to be refused.
    if (m_bodyLeft > 0 && m_request.header("expect").toLower() == "100-continue")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_request.body.reserve(m_bodyLeft);
    return true;
}

bool HttpConnection::startBody(State state, qint64 bytes)
{
    if (!reserveBody(bytes))
        return false;
    m_state = state;
    m_timeout.start(m_limits.idleTimeoutMs);
    return true;
}

// Without a budget nothing is counted. On failure refuse() has already answered and given back
// what earlier chunks reserved, so the caller must simply stop.
bool HttpConnection::reserveBody(qint64 bytes)
{
    if (bytes == 0 || !m_budget)
        return true;
    if (!m_budget->reserve(bytes)) {
        refuse(503, u"Too many request bodies at once; try again shortly"_s);
        return false;
    }
    m_reserved += bytes;
    return true;
}

void HttpConnection::releaseBody()
{
    if (m_budget && m_reserved > 0)
        m_budget->release(m_reserved);
    // Zeroing makes repeated calls harmless: the answer, a refusal, a handover and the destructor
    // all come through here.
    m_reserved = 0;
}

// Decodes chunks across any split of the input, keeping its place in m_chunkLeft and
// m_chunkEndPending. For "4\r\nWiki\r\n0\r\n\r\n" it reads size 4, takes four bytes, drops their
// CRLF, then meets size 0 and finishes. Its returns are all false: more bytes are needed, the
// request was refused, or it is complete.
bool HttpConnection::parseChunks()
{
    while (true) {
        if (m_chunkLeft > 0) {
            const qsizetype take = std::min<qint64>(m_chunkLeft, m_buffer.size());
            m_request.body += m_buffer.first(take);
            m_buffer.remove(0, take);
            m_chunkLeft -= take;
            if (m_chunkLeft > 0)
                return false;
            m_chunkEndPending = true;
        }
        // The CRLF after the data may arrive later than the data, so the wait for it is remembered
        // between calls.
        if (m_chunkEndPending) {
            if (m_buffer.size() < 2)
                return false;
            if (!m_buffer.startsWith("\r\n")) {
                refuse(400, u"Malformed chunk"_s);
                return false;
            }
            m_buffer.remove(0, 2);
            m_chunkEndPending = false;
        }
        const qsizetype lineEnd = m_buffer.indexOf("\r\n");
        if (lineEnd < 0) {
            if (m_buffer.size() > 1024)
                refuse(400, u"Malformed chunk"_s);
            return false;
        }
        // Anything after a semicolon is a chunk extension and is ignored.
        const auto size = parseHttpSize(m_buffer.first(lineEnd).split(';').first().trimmed(), 16);
        if (!size) {
            refuse(400, u"Malformed chunk"_s);
            return false;
        }
        // The body so far is within the cap, so the room left cannot overflow.
        if (*size > m_bodyCap - m_request.body.size()) {
            refuse(413, u"Payload too large"_s);
            return false;
        }
        if (*size == 0) {
            // Trailers are not used: wait for the blank line that ends them.
            const qsizetype end = m_buffer.indexOf("\r\n\r\n", lineEnd);
            // The search began at the size line's own CRLF, so without trailers "0\r\n\r\n"
            // matches at once.
            if (end < 0)
                return false;
            m_buffer.remove(0, end + 4);
            finishRequest();
            return false;
        }
        if (!reserveBody(*size))
            return false;
        m_buffer.remove(0, lineEnd + 2);
        m_chunkLeft = *size;
    }
}

void HttpConnection::finishRequest()
{
    // Set before the signal, because respond() accepts an answer only in this state. Meanwhile
    // readSocket() leaves new bytes in the socket, and with the clock stopped a slow handler is
    // not timed out.
    m_state = State::Waiting;
    m_timeout.stop();
    Q_EMIT requestReady(m_request);
}

void HttpConnection::awaitRequest()
{
    m_state = State::Head;
    m_headStarted = false;
    m_timeout.start(m_limits.idleTimeoutMs);
}

void HttpConnection::timedOut()
{
    if (!m_socket)
        return;
    // With part of a head in the buffer the client is owed a 408 instead, which is sent below.
    if (m_state == State::Head && m_buffer.isEmpty()) {
        // Idle between requests: nothing to answer.
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        return;
    }
    if (m_state == State::Head || m_state == State::Body || m_state == State::Chunked)
        refuse(408, m_state == State::Head ? u"The request head took too long"_s
                                           : u"The request body stopped arriving"_s);
}

void HttpConnection::respond(const HttpResponse& response)
{
    // A second answer, or one that comes after the connection has closed or been refused, is
    // dropped.
    if (!m_socket || m_state != State::Waiting)
        return;
    m_socket->write(serialiseResponse(response, !m_keepAlive));
    m_request = HttpRequest();
    releaseBody();
    if (response.file && response.file->size > 0) {
        m_file = response.file;
        m_fileLeft = m_file->size;
        m_state = State::Sending;
        sendFileBody();
        return;
    }
    responseDone();
}

void HttpConnection::sendFileBody()
{
    // A few pieces queued at a time: a slow reader holds no more than this in memory.
    constexpr qint64 kPiece = 256 * 1024;
    // Runs again on each bytesWritten. With nothing sent in between, a 600 KiB file queues two
    // pieces of 256 KiB, stops at 512 KiB, and sends the last 88 KiB once the queue drains.
    while (m_socket && m_state == State::Sending && m_fileLeft > 0 &&
           m_socket->bytesToWrite() < 2 * kPiece) {
        QByteArray piece(std::min(kPiece, m_fileLeft), Qt::Uninitialized);
        const ssize_t n = ::read(m_file->fd, piece.data(), static_cast<size_t>(piece.size()));
        if (n <= 0) {
            // The head promised more bytes than there are: the client must see a cut.
            m_state = State::Closed;
            m_socket->abort();
            return;
        }
        piece.truncate(n);
        m_socket->write(piece);
        m_fileLeft -= n;
    }
    // Reached when the last piece is queued, not yet sent. Leaving the Sending state keeps later
    // bytesWritten signals from ending the response twice.
    if (m_state == State::Sending && m_fileLeft == 0) {
        m_file.reset();
        responseDone();
    }
}

void HttpConnection::responseDone()
{
    if (!m_keepAlive) {
        m_state = State::Closed;
        // Bytes already queued are still written before the socket closes; its disconnected signal
        // then deletes this object.
        m_socket->disconnectFromHost();
        return;
    }
    awaitRequest();
    // Bytes left over from the last read bring no new readyRead, so they are parsed now. Otherwise
    // the socket is read, as signals during the answer were ignored.
    if (!m_buffer.isEmpty())
        readSocketBuffered();
    else
        readSocket();
}

void HttpConnection::readSocketBuffered()
{
    try {
        parse();
    } catch (const std::bad_alloc&) {
        refuse(413, u"Payload too large"_s);
    } catch (const std::exception&) {
        refuse(400, u"Malformed request"_s);
    }
}

// Answers with an error and gives up the connection, since the rest of the input can no longer be
// framed. Callers must return right after it.
void HttpConnection::refuse(int status, const QString& message)
{
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }
    QJsonObject body{{u"message"_s, message}};
    if (status == 413)
        body.insert(u"code"_s, u"PGRST413"_s);
    // The service name comes from the request path, so this must run before m_request is cleared
    // below. A refusal made before the path is parsed finds no service.
    if (status == 413 && m_limits.tooLargeErrors.contains(m_request.path.value(0)))
        body.insert(u"error"_s, m_limits.tooLargeErrors.value(m_request.path.value(0)));
    HttpResponse response = HttpResponse::json(status, body);
    if (status == 503)
        response.withHeader("Retry-After", "1");
    m_socket->write(serialiseResponse(response, true));
    // Stop reading the request; discard what still comes so the client gets to read the
    // answer, and close once it has or after a grace period.
    m_buffer.clear();
    m_buffer.squeeze();
    m_request = HttpRequest();
    releaseBody();
    m_state = State::Draining;
    m_timeout.stop();
    m_socket->skip(m_socket->bytesAvailable());
    m_drainTimer.start(kDrainMs);
    // Closes only the sending side, once the queue is empty. A full close with unread input can
    // make TCP send a reset, which may destroy the answer before the client reads it.
    const auto halfClose = [this] {
        if (m_socket && m_socket->bytesToWrite() == 0)
            ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, halfClose);
    m_socket->flush();
    // Covers the case where flush() already wrote everything; otherwise bytesWritten triggers it
    // later.
    halfClose();
}
