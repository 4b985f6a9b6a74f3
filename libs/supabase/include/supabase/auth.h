#pragma once

#include "supabase/error.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

namespace supabase {

class Client;
class SessionStore;

struct User
{
    QString id;
    QString email;   // empty when the account has none
    QJsonObject raw; // the server's user object as sent

    static User fromJson(const QJsonObject& json);
};

struct Session
{
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // unix seconds
    User user;

    // Reads the session JSON; expires_at is derived from expires_in when missing.
    static std::optional<Session> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool expiresWithin(std::chrono::seconds margin) const;
};

enum class AuthChangeEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed };
QString eventName(AuthChangeEvent event); // "INITIAL_SESSION", "SIGNED_IN", ...

enum class OtpType { Email, Magiclink };
enum class SignOutScope { Global, Local, Others };

struct OtpOptions
{
    bool createUser = true;
    QUrl redirectTo;
};

// Auth-service flows and the held session. The session is persisted through the client's
// SessionStore and kept fresh by a tick that refreshes shortly before expiry.
class Auth : public QObject
{
    Q_OBJECT
public:
    struct RefreshTiming
    {
        std::chrono::milliseconds tick{30000};
        std::chrono::milliseconds margin{90000};
        std::chrono::milliseconds cooldown{60000};
        std::chrono::milliseconds firstRetryDelay{200}; // doubles within one tick
    };

    explicit Auth(Client* client, SessionStore* store);

    QCoro::Task<Result<void>> signInWithOtp(const QString& email, const OtpOptions& options = {});
    QCoro::Task<Result<Session>> verifyOtp(const QString& email, const QString& token,
                                           OtpType type);
    QCoro::Task<Result<Session>> signInWithIdToken(const QString& provider, const QString& idToken,
                                                   const QString& accessToken = {},
                                                   const QString& nonce = {});
    // Exchanges the refresh token (which rotates). Concurrent calls share one request.
    QCoro::Task<Result<Session>> refreshSession();
    // Revokes on the server, then clears the local session even when the server refused.
    QCoro::Task<Result<void>> signOut(SignOutScope scope = SignOutScope::Global);
    QCoro::Task<Result<User>> fetchUser(); // GET /auth/v1/user with the held token
    // Holds the given session, or none, without asking the server (SIGNED_IN or SIGNED_OUT): for
    // an application that keeps several accounts' sessions and holds the active one. A session
    // about to expire is refreshed at once; the error is that refresh's.
    QCoro::Task<Result<void>> setSession(std::optional<Session> session);

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<User> currentUser() const;
    QString accessToken() const; // empty without a session

    void setRefreshTiming(const RefreshTiming& timing);
    void startAutoRefresh();
    void stopAutoRefresh();

Q_SIGNALS:
    void authStateChanged(supabase::AuthChangeEvent event);

private:
    friend class Client;
    QCoro::Task<void> restore(bool autoRefresh); // Client::initialize
    QCoro::Task<Result<Session>> tokenRequest(QString grantType, QJsonObject body);
    QCoro::Task<Result<Session>> refreshWithRetry(std::chrono::milliseconds budget);
    QCoro::Task<void> autoRefreshTick();
    QCoro::Task<void> applySession(std::optional<Session> session, AuthChangeEvent event);

    Client* m_client;
    SessionStore* m_store;
    std::optional<Session> m_session;
    RefreshTiming m_timing;
    QTimer m_tick;
    bool m_refreshing = false;
    bool m_tickRunning = false;
    std::optional<Result<Session>> m_lastRefresh;
    qint64 m_cooldownUntilMs = 0;

Q_SIGNALS:
    void refreshFinished(); // internal: wakes callers sharing a refresh
};

} // namespace supabase
