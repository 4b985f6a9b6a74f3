#pragma once

#include "supabase/auth.h"
#include "supabase/error.h"
#include "supabase/functions.h"
#include "supabase/http.h"
#include "supabase/query.h"
#include "supabase/realtime.h"
#include "supabase/storage.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace supabase {

struct ClientOptions
{
    QUrl url; // project root, e.g. http://127.0.0.1:54321
    QString anonKey;
    QString clientInfo; // X-Client-Info; empty: "korvantis-communities/<application version>"
    std::chrono::milliseconds timeout{30000};
    bool autoRefreshToken = true;
};

// Where the session JSON lives between runs (the app plugs in its secure store).
class SessionStore
{
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<bool> save(QByteArray session) = 0;
    virtual QCoro::Task<bool> clear() = 0;
};

// Entry point. Every call in flight belongs to the client: destroying it aborts the requests,
// and their coroutines never resume.
class Client : public QObject
{
    Q_OBJECT
public:
    Client(ClientOptions options, SessionStore* store = nullptr, QObject* parent = nullptr);
    ~Client() override;

    // Restores the persisted session (refreshing it when expired) and emits INITIAL_SESSION.
    QCoro::Task<void> initialize();

    Auth& auth() { return *m_auth; }
    Realtime& realtime() { return *m_realtime; }
    Storage& storage() { return *m_storage; }
    Functions& functions() { return *m_functions; }

    QueryBuilder from(const QString& table) const;
    RpcBuilder rpc(const QString& fn, QJsonObject params = {}) const;

    // Runs a REST request and reads PostgREST's answer.
    QCoro::Task<Result<Response>> execute(Request request);
    // Raw HTTP with the standard headers, for the service areas.
    QCoro::Task<HttpReply> send(HttpRequest request);

    const ClientOptions& options() const { return m_options; }
    QUrl serviceUrl(const QString& service) const; // "<url>/<service>/v1"
    QString bearerToken() const;                   // the session's access token, else the anon key

private:
    ClientOptions m_options;
    QNetworkAccessManager* m_network;
    Auth* m_auth;
    Realtime* m_realtime;
    Storage* m_storage;
    Functions* m_functions;
};

} // namespace supabase
