#pragma once

#include "config.h"
#include "db.h"
#include "http.h"

#include <QHash>
#include <QList>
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
    bool overLimit(QHash<QString, QList<qint64>>& log, const QString& email, int limit);

    const Config& m_config;
    db::Pool& m_pool;
    QHash<QString, QList<qint64>> m_sends;
    QHash<QString, QList<qint64>> m_verifies;
};

// An auth error in the shape the caller asked for (X-Supabase-Api-Version selects the newer).
HttpResponse authError(const HttpRequest& request, int status, const QString& code,
                       const QString& message);
bool isValidEmail(const QString& email);
