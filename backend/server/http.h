#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QTcpSocket;

// Transport-neutral request and response used by every service handler.
struct HttpRequest
{
    QByteArray method; // upper case: GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS
    QStringList path;  // percent-decoded segments after the service root
    QList<QPair<QString, QString>> query;  // percent-decoded, in order of appearance
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    // The connection's peer address, which tells clients apart (forwarded-for headers are
    // anyone's to write, so they never do).
    QString client;

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    bool hasQuery(const QString& key) const;
    QString queryValue(const QString& key) const; // first occurrence
    // The bearer token of Authorization, else the apikey header; empty when neither.
    QByteArray bearerOrApiKey() const;
};

// An open file whose bytes are a response's body, sent from disk a piece at a time.
struct FileBody
{
    FileBody(int fd, qint64 size) : fd(fd), size(size) {}
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;
    int fd;
    qint64 size;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::shared_ptr<FileBody> file; // when set, the body instead of `body`

    static HttpResponse json(int status, const QJsonValue& value);
    static HttpResponse rawJson(int status, QByteArray body, QByteArray contentType = {});
    static HttpResponse empty(int status);
    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// What one request may weigh before it is read any further, and how long it may take.
struct HttpLimits
{
    qint64 maxBodyBytes = 50 * 1024 * 1024;
    int maxTargetBytes = 16 * 1024; // request target (path and query): 414 beyond
    int maxHeadBytes = 64 * 1024;   // request line and all header lines: 431 beyond
    int maxHeaders = 100;           // header lines: 431 beyond
    int headerTimeoutMs = 10000;    // from a request's first byte to the end of its head: 408
    int idleTimeoutMs = 60000;      // silence between requests or within a body: closed
    // Tighter body caps for some services, by the target's first path segment.
    QHash<QString, qint64> serviceBodyBytes;
    // An `error` text for a service's refusal of a body too large to read, for callers that
    // show it as it stands.
    QHash<QString, QString> tooLargeErrors;
};

// The bytes all connections together may hold in request bodies at once. Lives on the
// sockets' thread; a request that does not fit is refused rather than waited for.
class BodyBudget
{
public:
    explicit BodyBudget(qint64 limit) : m_limit(limit) {}
    bool reserve(qint64 bytes);
    void release(qint64 bytes); // hands freed heap back to the system once nothing is held
    qint64 inUse() const { return m_inUse; }

private:
    qint64 m_limit;
    qint64 m_inUse = 0;
};

// The bytes of a whole response (status line, headers, body), to be written in one piece.
// A header whose name is not a token or whose value holds a control character is left out.
QByteArray serialiseResponse(const HttpResponse& response, bool close);

// RFC 9110 token characters only, at least one.
bool isHeaderToken(QByteArrayView text);
// No control characters other than horizontal tab (so no CR, LF or NUL).
bool isSafeHeaderValue(QByteArrayView text);
// A Cache-Control value: comma-separated directives, each token [ "=" token / quoted-string ].
bool isValidCacheControl(QByteArrayView text);
// The value of a chunk-size line or Content-Length: hex or decimal digits only, within
// INT64_MAX; nullopt otherwise.
std::optional<qint64> parseHttpSize(QByteArrayView text, int base);

// One HTTP/1.x client connection: parses requests one at a time within the limits and hands
// each out with requestReady; the next is read only after respond(). HTTP/1.0 connections
// close after their response unless they asked to be kept alive. A websocket upgrade is
// offered through upgradeWanted with the socket untouched (its bytes not consumed).
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    // Upgrade requests for websocketPath are offered to upgradeWanted; elsewhere an Upgrade
    // header is ignored and the request served as plain HTTP.
    // budget may be null (no shared cap).
    HttpConnection(QTcpSocket* socket, const HttpLimits& limits, BodyBudget* budget,
                   QByteArray websocketPath, QObject* parent = nullptr);
    ~HttpConnection() override;

    void respond(const HttpResponse& response);
    // Gives the socket up (after upgradeWanted) and deletes this connection later.
    QTcpSocket* releaseSocket();

Q_SIGNALS:
    void requestReady(const HttpRequest& request);
    void upgradeWanted();

private:
    enum class State { Head, Body, Chunked, Waiting, Sending, Draining, Closed };
    void readSocket();
    void parse();
    bool parseHead(qsizetype headEnd);
    bool parseChunks();
    bool startBody(State state, qint64 bytes); // reserves the announced body, starts its clock
    bool reserveBody(qint64 bytes);            // refuses with 503 when the budget is spent
    void releaseBody();
    void finishRequest();
    void awaitRequest(); // between requests: the idle time-out runs
    void readSocketBuffered();
    void sendFileBody(); // the next pieces of m_file, while the socket keeps up
    void responseDone();
    void timedOut();
    void refuse(int status, const QString& message); // answers and stops reading

    QTcpSocket* m_socket;
    HttpLimits m_limits;
    BodyBudget* m_budget;
    qint64 m_reserved = 0; // of m_budget, for the current request's body
    QByteArray m_websocketPath;
    State m_state = State::Head;
    QByteArray m_buffer;
    HttpRequest m_request;
    qint64 m_bodyLeft = 0;
    qint64 m_bodyCap = 0;           // the current request's
    qint64 m_chunkLeft = 0;         // data bytes of the current chunk still to come
    bool m_chunkEndPending = false; // the CRLF after a chunk's data
    bool m_headStarted = false;
    bool m_keepAlive = true;
    bool m_inTransaction = false;
    QTimer m_drainTimer;
    QTimer m_timeout; // idle, header or body time-out, per state
    std::shared_ptr<FileBody> m_file;
    qint64 m_fileLeft = 0;
};

// True when the decoded path or query holds a NUL, which no text parameter may carry.
bool hasNulInUrl(const HttpRequest& request);
// True when JSON text holds a \u0000 escape (outside an escaped backslash).
bool jsonHasNulEscape(QByteArrayView json);

// Splits a raw (still percent-encoded) path into decoded segments; empty segments dropped.
QStringList decodePathSegments(const QByteArray& encodedPath);
// Splits a raw query string into decoded key/value pairs.
QList<QPair<QString, QString>> decodeQuery(const QByteArray& encodedQuery);
