#pragma once

#include "realtime_server.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <optional>

class QWebSocketServer;
struct pg_conn;
struct pg_result;

namespace realtime_test {

// The running local backend, read from $KORVANTIS_LOCALBACKEND_DIR/client.env.
struct Backend
{
    QUrl url;
    QString anonKey;
    QString serviceKey;
    QByteArray jwtSecret;
    QString pgConnInfo;

    static std::optional<Backend> load(QString* error); // $KORVANTIS_LOCALBACKEND_DIR
    static std::optional<Backend> loadFrom(const QString& dir, QString* error);
    QUrl socketUrl(const QString& query) const; // ws://.../realtime/v1/websocket?<query>
    // An HS256 token signed with the backend's secret; expiresIn in seconds from now.
    QString token(const QString& role, qint64 expiresIn,
                  const QString& sub = QStringLiteral("realtime-test-user"),
                  const QJsonObject& extraClaims = {}) const;
};

// A realtime server in this process over the backend's database, behind a websocket listener on a
// free local port: for tests whose hooks or restarts must not disturb the shared backend.
class LocalRealtime
{
public:
    LocalRealtime();
    ~LocalRealtime();
    bool start(const Backend& backend, int idleTimeoutMs, QString* error);
    // With the given socket caps.
    bool start(const Backend& backend, int socketsPerAddress, int socketsPerUser, QString* error);
    bool start(RealtimeServer::Options options, QString* error);
    // Closes the listener, then the server.
    void stop();
    RealtimeServer& server() { return *m_server; }
    QUrl
    socketUrl(const QString& query) const; // ws://127.0.0.1:<port>/realtime/v1/websocket?<query>

private:
    std::unique_ptr<RealtimeServer> m_server;
    std::unique_ptr<QWebSocketServer> m_listener;
};

// Blocking SQL for arranging rows; runs as the database owner.
class Database
{
public:
    ~Database();
    bool open(const QString& connInfo, QString* error);
    // Returns the error text, empty on success.
    QString exec(const QString& sql, const QStringList& params = {});
    // The first column of the first row; nullopt on error or no row.
    std::optional<QString> value(const QString& sql, const QStringList& params = {});

private:
    pg_result* run(const QString& sql, const QStringList& params);
    pg_conn* m_conn = nullptr;
};

// A bare Phoenix client over QWebSocket that records every frame it receives. It speaks the
// version the URL's vsn names; 2.0.0 frames are kept in the 1.0.0 object form, and binary
// broadcasts as a broadcast event whose frame has "binary": true.
class PhoenixSocket : public QObject
{
    Q_OBJECT
public:
    using Predicate = std::function<bool(const QJsonObject&)>;

    bool open(const QUrl& url, const QByteArray& apiKeyHeader = {});
    bool isVersion2() const { return m_version2; }
    QWebSocket& socket() { return m_socket; }
    bool isClosed() const { return m_closed; }

    QString push(const QString& topic, const QString& event, const QJsonObject& payload,
                 const QString& joinRef = {});
    // A 2.0.0 binary broadcast push; returns its ref.
    QString pushBinaryBroadcast(const QString& topic, const QString& event,
                                const QByteArray& payload, bool json, const QString& joinRef,
                                const QByteArray& metadata = {});
    // Joins and returns the phx_reply.
    QJsonObject join(const QString& topic, const QJsonObject& config,
                     const QString& accessToken = {});
    // Waits for the first unseen frame that matches and takes it out of the inbox.
    std::optional<QJsonObject> take(const Predicate& matches, int timeoutMs = 5000);
    std::optional<QJsonObject> takeReply(const QString& ref, int timeoutMs = 5000);
    std::optional<QJsonObject> takeEvent(const QString& topic, const QString& event,
                                         int timeoutMs = 5000);
    // True when no matching frame arrives within waitMs.
    bool staysQuiet(const Predicate& matches, int waitMs = 700);
    bool waitClosed(int timeoutMs = 5000);

private:
    QWebSocket m_socket;
    void receiveText(const QString& text);
    void receiveBinary(const QByteArray& data);

    QList<QJsonObject> m_inbox;
    int m_nextRef = 1;
    bool m_closed = false;
    bool m_version2 = false;
};

} // namespace realtime_test
