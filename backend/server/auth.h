#pragma once

#include "config.h"
#include "db.h"
#include "http.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <optional>

// /auth/v1: e-mail one-time codes, sessions of HS256 access tokens with rotating refresh
// tokens, ID-token sign-in from a configured test issuer, logout and the current user.
class AuthService
{
public:
    AuthService(const Config& config, db::Pool& pool);

    HttpResponse handle(const HttpRequest& request); // request.path starts after /auth/v1

    // Creates (when allowed) the user of the address and puts a fresh code in the outbox.
    // Returns an error response, or nullopt on success.
    std::optional<HttpResponse> issueCode(const HttpRequest& request, const QString& email,
                                          bool createUser);

    HttpResponse lastOtpHook(const QString& email);

private:
    HttpResponse verify(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);
    HttpResponse refresh(const HttpRequest& request, db::Lease& lease, const QString& token);
    HttpResponse idToken(const HttpRequest& request, db::Lease& lease, const QJsonObject& body);
    HttpResponse logout(const HttpRequest& request);
    HttpResponse user(const HttpRequest& request);

    // Finds or creates the user, records the sign-in and answers with a new session.
    HttpResponse signIn(const HttpRequest& request, db::Lease& lease, const QString& email,
                        const QString& provider);
    HttpResponse sessionResponse(const HttpRequest& request, db::Lease& lease,
                                 const QString& userId, const QString& sessionId);
    // Counts an attempt under key unless the key already had `limit` within the window.
    bool overLimit(QHash<QString, QList<qint64>>& log, const QString& key, int limit);

    const Config& m_config;
    db::Pool& m_pool;
    QMutex m_limitsLock;                   // guards m_sends; requests are served on several threads
    QHash<QString, QList<qint64>> m_sends; // codes sent, by stored address
};

// An auth error in the shape the caller asked for (X-Supabase-Api-Version selects the newer).
HttpResponse authError(const HttpRequest& request, int status, const QString& code,
                       const QString& message);
// Plausible address without control characters (a NUL would cut it short in the database).
bool isValidEmail(const QString& email);
// The address as the database stores and compares it (its lower()), so every spelling that
// reaches the same account shares one rate-limit budget. nullopt when the database fails.
std::optional<QString> storedAddress(db::Lease& lease, const QString& email);
// False when the caller's token names a session that was signed out (revoked); tokens without
// a session (the API keys) are always active. nullopt when the database fails.
std::optional<bool> sessionIsActive(db::Lease& lease, const Caller& caller);
// True when text holds a control character (C0, DEL or C1), NUL included.
bool hasControlCharacter(const QString& text);
