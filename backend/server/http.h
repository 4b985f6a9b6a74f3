#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

class QTcpSocket;

// Transport-neutral request and response used by every service handler.
struct HttpRequest
{
    QByteArray method; // upper case: GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS
    QStringList path;  // percent-decoded segments after the service root
    QList<QPair<QString, QString>> query;  // percent-decoded, in order of appearance
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    bool hasQuery(const QString& key) const;
    QString queryValue(const QString& key) const; // first occurrence
    // The bearer token of Authorization, else the apikey header; empty when neither.
    QByteArray bearerOrApiKey() const;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse json(int status, const QJsonValue& value);
    static HttpResponse rawJson(int status, QByteArray body, QByteArray contentType = {});
    static HttpResponse empty(int status);
    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// What one request may weigh before it is read any further.
struct HttpLimits
{
    qint64 maxBodyBytes = 50 * 1024 * 1024;
    int maxTargetBytes = 16 * 1024; // request target (path and query): 414 beyond
    int maxHeadBytes = 64 * 1024;   // request line and all header lines: 431 beyond
    int maxHeaders = 100;           // header lines: 431 beyond
};

// The bytes of a whole response (status line, headers, body), to be written in one piece.
QByteArray serialiseResponse(const HttpResponse& response, bool close);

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
    HttpConnection(QTcpSocket* socket, const HttpLimits& limits, QByteArray websocketPath,
                   QObject* parent = nullptr);

    void respond(const HttpResponse& response);
    // Gives the socket up (after upgradeWanted) and deletes this connection later.
    QTcpSocket* releaseSocket();

Q_SIGNALS:
    void requestReady(const HttpRequest& request);
    void upgradeWanted();

private:
    enum class State { Head, Body, Chunked, Waiting, Draining, Closed };
    void readSocket();
    void parse();
    bool parseHead(qsizetype headEnd);
    bool parseChunks();
    void finishRequest();
    void refuse(int status, const QString& message); // answers and stops reading

    QTcpSocket* m_socket;
    HttpLimits m_limits;
    QByteArray m_websocketPath;
    State m_state = State::Head;
    QByteArray m_buffer;
    HttpRequest m_request;
    qint64 m_bodyLeft = 0;
    bool m_keepAlive = true;
    bool m_inTransaction = false;
    QTimer m_drainTimer;
};

// True when the decoded path or query holds a NUL, which no text parameter may carry.
bool hasNulInUrl(const HttpRequest& request);
// True when JSON text holds a \u0000 escape (outside an escaped backslash).
bool jsonHasNulEscape(QByteArrayView json);

// Splits a raw (still percent-encoded) path into decoded segments; empty segments dropped.
QStringList decodePathSegments(const QByteArray& encodedPath);
// Splits a raw query string into decoded key/value pairs.
QList<QPair<QString, QString>> decodeQuery(const QByteArray& encodedQuery);
