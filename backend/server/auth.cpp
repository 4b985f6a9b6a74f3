/*
 * Answers the sign-in routes and keeps users, codes, sessions and refresh tokens in PostgreSQL.
 * handle() checks the API key and picks the route. Signing in takes issueCode() and then verify(),
 * or token() with an ID token; both ways meet in signIn(), which opens a session, and
 * sessionResponse(), which issues the tokens for it. signIn(), refresh(), idToken() and
 * sessionResponse() work inside a transaction that verify() or token() opened, and those two alone
 * decide whether it commits. The log of sent codes is the state shared between requests in memory,
 * so it is guarded by a lock.
 */
#include "auth.h"

#include "access_fence.h"
#include "jwt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// 32 random bytes become 43 characters of URL-safe Base64, because the one padding character is
// dropped. The result is plain ASCII and can go into JSON as Latin-1.
QByteArray randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange counts in quint32 words, so the 32 bytes are 8 words. The byte count must stay a
    // multiple of 4, or the last bytes would be left uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// bounded() excludes its limit, so the number lies between 0 and 999999. Zero padding keeps the
// code at six digits: 42 becomes 000042. The code is therefore text, and has to be stored and
// compared as text.
QString randomCode()
{
    return u"%1"_s.arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar(u'0'));
}

// Valid JSON that is not an object, such as [1], also clears ok. The returned object is then
// empty, so callers check ok first to tell a bad body from an empty object.
QJsonObject parseObject(const QByteArray& body, bool* ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

HttpResponse databaseError(const HttpRequest& request)
{
    return authError(request, 500, u"unexpected_failure"_s, u"Database error"_s);
}

// The apikey header must carry a key this backend signed; without it, the bearer stands in.
bool hasValidKey(const HttpRequest& request, const QByteArray& secret)
{
    QByteArray key = request.header("apikey").trimmed();
    if (key.isEmpty())
        key = request.bearerOrApiKey();
    // Access tokens from sessionResponse() are signed with the same secret, so a signed-in client
    // that sends only its bearer token can pass here too.
    return !key.isEmpty() && jwt::verifyHs256(key, secret).has_value();
}

// The user object of sessions and of GET /user.
constexpr auto kUserJsonSql =
    "SELECT json_build_object('id', id, 'aud', 'authenticated', 'role', 'authenticated', "
    "  'email', email, 'email_confirmed_at', email_confirmed_at, 'phone', '', "
    "  'confirmed_at', email_confirmed_at, 'last_sign_in_at', last_sign_in_at, "
    "  'app_metadata', raw_app_meta_data, 'user_metadata', raw_user_meta_data, "
    "  'identities', json_build_array(json_build_object('identity_id', id, 'id', id, "
    "     'user_id', id, 'provider', raw_app_meta_data->>'provider', 'email', email, "
    "     'identity_data', json_build_object('email', email, 'sub', id), "
    "     'created_at', created_at, 'updated_at', updated_at)), "
    "  'created_at', created_at, 'updated_at', updated_at, 'is_anonymous', false)::text "
    "FROM auth.users WHERE id = $1";

} // namespace

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
    });
}

bool isValidEmail(const QString& email)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return email.size() <= 254 && !hasControlCharacter(email) && pattern.match(email).hasMatch();
}

std::optional<bool> sessionIsActive(db::Lease& lease, const Caller& caller)
{
    const QString sessionId = caller.claims.value(u"session_id"_s).toString();
    if (sessionId.isEmpty())
        return true;
    // The session must belong to the token's own user: a session id paired with another sub counts
    // as not active. EXISTS yields one row in either case, so an unknown session reads as false
    // and only a failed query as nullopt.
    const db::Result row =
        lease.exec("SELECT EXISTS (SELECT 1 FROM auth.sessions WHERE id = $1 "
                   "AND user_id = $2 AND revoked_at IS NULL)",
                   {sessionId.toUtf8(), caller.claims.value(u"sub"_s).toString().toUtf8()});
    if (!row.ok())
        return std::nullopt;
    return row.value(0, 0) == "t";
}

std::optional<QString> storedAddress(db::Lease& lease, const QString& email)
{
    // The database does the lowering, because QString::toLower() may treat some letters
    // differently from the lower() that the queries on the stored addresses use.
    const db::Result row = lease.exec("SELECT lower($1)", {email.toUtf8()});
    if (!row.ok() || row.rows() != 1)
        return std::nullopt;
    return row.text(0, 0);
}

// Without the version header the body has a numeric code, error_code and msg; with it, a textual
// code and message. Only the presence of the request header counts, not its value. The HTTP status
// is the same in both shapes.
HttpResponse authError(const HttpRequest& request, int status, const QString& code,
                       const QString& message)
{
    HttpResponse response =
        request.header("x-supabase-api-version").isEmpty()
            ? HttpResponse::json(
                  status,
                  QJsonObject{{u"code"_s, status}, {u"error_code"_s, code}, {u"msg"_s, message}})
            : HttpResponse::json(status, QJsonObject{{u"code"_s, code}, {u"message"_s, message}});
    return response.withHeader("X-Supabase-Api-Version", "2024-01-01");
}

// Config and pool are kept as references, so both must outlive the service.
AuthService::AuthService(const Config& config, db::Pool& pool) : m_config(config), m_pool(pool) {}

// A sliding window per key, with the oldest time first. With a window of 60 seconds, a limit of 2
// and entries at 100 and 130, a try at 150 is refused; at 160 the entry of 100 has dropped out and
// the try is counted. A refused try is not recorded, so repeated asking does not lengthen the
// wait.
bool AuthService::overLimit(QHash<QString, QList<qint64>>& log, const QString& key, int limit)
{
    // Held to the end of the function, because testing the limit and adding the entry must be one
    // step. Otherwise two threads could both take the last free place.
    const QMutexLocker locker(&m_limitsLock);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<qint64>& times = log[key];
    while (!times.isEmpty() && times.first() <= now - m_config.rateWindowSecs)
        times.removeFirst();
    if (times.size() >= limit)
        return true;
    times.append(now);
    return false;
}

HttpResponse AuthService::handle(const HttpRequest& request)
{
    const QString route = request.path.join(u'/');
    // Answered before the key check, so a health probe needs no key.
    if (route == u"health"_s)
        return HttpResponse::json(200, QJsonObject{{u"name"_s, u"auth"_s}});
    if (!hasValidKey(request, m_config.jwtSecret))
        return authError(request, 401, u"no_authorization"_s, u"Invalid API key"_s);

    if (route == u"otp"_s && request.method == "POST") {
        bool ok = false;
        const QJsonObject body = parseObject(request.body, &ok);
        if (!ok)
            return authError(request, 400, u"validation_failed"_s,
                             u"Could not parse request body as JSON"_s);
        // toString() gives an empty string for a missing or non-string value, so the test below
        // covers those as well.
        const QString email = body.value(u"email"_s).toString().trimmed();
        if (email.isEmpty())
            return authError(request, 400, u"validation_failed"_s,
                             u"Only an email address is supported"_s);
        // create_user counts as true when it is missing or not a boolean. The success answer is an
        // empty object; the code itself is not part of it.
        if (auto error = issueCode(request, email, body.value(u"create_user"_s).toBool(true)))
            return *error;
        return HttpResponse::json(200, QJsonObject{});
    }
    if (route == u"verify"_s && request.method == "POST")
        return verify(request);
    if (route == u"token"_s && request.method == "POST")
        return token(request);
    if (route == u"logout"_s && request.method == "POST")
        return logout(request);
    if (route == u"user"_s && request.method == "GET")
        return user(request);
    return authError(request, 404, u"not_found"_s, u"Not found"_s);
}

std::optional<HttpResponse> AuthService::issueCode(const HttpRequest& request, const QString& email,
                                                   bool createUser)
{
    // Tested before a connection is taken, so a malformed address costs no lease.
    if (!isValidEmail(email))
        return authError(request, 400, u"email_address_invalid"_s,
                         u"Unable to validate email address: invalid format"_s);
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError(request);
    const auto address = storedAddress(*lease, email);
    if (!address)
        return databaseError(request);
    // Counted before the user is looked up, so requests that end in the 422 below, or in a later
    // database error, also use up the address's budget.
    if (overLimit(m_sends, *address, m_config.otpSendLimit))
        return authError(request, 429, u"over_email_send_rate_limit"_s,
                         u"For security purposes, you can only request this after a while."_s);
    const db::Result existing =
        lease->exec("SELECT id FROM auth.users WHERE lower(email) = $1", {address->toUtf8()});
    if (!existing.ok())
        return databaseError(request);
    if (existing.rows() == 0) {
        if (!createUser)
            return authError(request, 422, u"otp_disabled"_s, u"Signups not allowed for otp"_s);
        // Two parallel requests for a new address can both find no user. ON CONFLICT DO NOTHING
        // lets the slower one carry on with the row of the other instead of failing on the
        // duplicate.
        if (!lease
                 ->exec("INSERT INTO auth.users (email) VALUES ($1) ON CONFLICT DO NOTHING",
                        {address->toUtf8()})
                 .ok())
            return databaseError(request);
    }
    const db::Result inserted = lease->exec(
        "INSERT INTO auth.one_time_codes (email, code, expires_at) "
        "VALUES ($1, $2, now() + make_interval(secs => $3::int))",
        {address->toUtf8(), randomCode().toUtf8(), QByteArray::number(m_config.otpTtlSecs)});
    // A new code replaces the earlier ones without touching their rows, because verify() looks
    // only at the highest id. The expiry is set with the database's now(), the same clock verify()
    // compares it with.
    if (!inserted.ok())
        return databaseError(request);
    return std::nullopt;
}

// Checks the input, locks the newest code, tests the client's remaining tries and only then looks
// at the comparison. A wrong code commits the counted try; a right one commits the spent code
// together with the new session.
HttpResponse AuthService::verify(const HttpRequest& request)
{
    bool ok = false;
    const QJsonObject body = parseObject(request.body, &ok);
    if (!ok)
        return authError(request, 400, u"validation_failed"_s,
                         u"Could not parse request body as JSON"_s);
    const QString email = body.value(u"email"_s).toString().trimmed();
    const QString code = body.value(u"token"_s).toString().trimmed();
    const QString type = body.value(u"type"_s).toString();
    static const QStringList emailTypes{u"email"_s, u"magiclink"_s, u"signup"_s, u"recovery"_s,
                                        u"invite"_s};
    // The type is only checked for being one of these five; the steps that follow are the same for
    // each of them.
    if (!emailTypes.contains(type))
        return authError(request, 400, u"validation_failed"_s,
                         u"Verify requires a verification type"_s);
    if (email.isEmpty() || code.isEmpty())
        return authError(request, 400, u"validation_failed"_s,
                         u"Verify requires an email and a token"_s);
    if (!isValidEmail(email) || hasControlCharacter(code))
        return authError(request, 400, u"validation_failed"_s,
                         u"Verify requires a valid email and token"_s);

    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError(request);
    const auto address = storedAddress(*lease, email);
    if (!address)
        return databaseError(request);
    // The row lock taken by FOR UPDATE lasts until the transaction ends. Without BEGIN it would be
    // gone after the SELECT, and parallel tries could read the same count.
    if (!lease->exec("BEGIN").ok())
        return databaseError(request);
    // Only the newest unused, unexpired code of the address counts, and for each client only
    // until that client has made otpVerifyLimit wrong tries at it, in any spelling of the
    // address. So one client's guesses at a code stay bounded, and a stranger's wrong tries
    // never spend the owner's chance. The code's row is locked before its tries are read, so
    // that parallel tries of one client are counted one after another.
    const db::Result found =
        lease->exec("SELECT id, code = $2 FROM auth.one_time_codes "
                    "WHERE id = (SELECT id FROM auth.one_time_codes WHERE lower(email) = $1"
                    "            ORDER BY id DESC LIMIT 1)"
                    "  AND used_at IS NULL AND expires_at > now() "
                    "FOR UPDATE",
                    {address->toUtf8(), code.toUtf8()});
    if (!found.ok())
        return databaseError(request);
    // One answer for a missing, spent or expired code, for used-up tries and for a wrong code, so
    // the client cannot tell these cases apart.
    const auto refused = [&] {
        return authError(request, 403, u"otp_expired"_s, u"Token has expired or is invalid"_s);
    };
    // The query picks the newest code first and tests used_at and expires_at afterwards. Once the
    // newest code is spent or expired there is no row, and an older code that has not expired does
    // not come back into play.
    if (found.rows() != 1)
        return refused();
    const QByteArray codeId = found.value(0, 0);
    // A client without a row has 0 failed tries. With a limit of 5, counts 0 to 4 pass and 5 is
    // refused. As this comes before the comparison, the right code is refused too once the tries
    // are used up.
    const db::Result tries =
        lease->exec("SELECT coalesce((SELECT failed_attempts FROM auth.one_time_code_tries "
                    "                 WHERE code_id = $1 AND client = $2), 0) < $3",
                    {codeId, request.client.toUtf8(), QByteArray::number(m_config.otpVerifyLimit)});
    if (!tries.ok())
        return databaseError(request);
    if (tries.value(0, 0) != "t")
        return refused();
    // The first wrong try inserts a row with 1 and later ones add 1 to it. This path must commit
    // although it answers with a refusal; otherwise the try would not be counted.
    if (found.value(0, 1) != "t") {
        if (!lease
                 ->exec("INSERT INTO auth.one_time_code_tries AS t "
                        "(code_id, client, failed_attempts) VALUES ($1, $2, 1) "
                        "ON CONFLICT (code_id, client) "
                        "DO UPDATE SET failed_attempts = t.failed_attempts + 1",
                        {codeId, request.client.toUtf8()})
                 .ok() ||
            !lease->exec("COMMIT").ok())
            return databaseError(request);
        return refused();
    }
    // Spending the code and creating the session belong to one transaction. Only a 200 from
    // signIn() reaches COMMIT, so a failed sign-in does not commit the code as used.
    if (!lease->exec("UPDATE auth.one_time_codes SET used_at = now() WHERE id = $1", {codeId}).ok())
        return databaseError(request);
    HttpResponse response = signIn(request, *lease, *address, u"email"_s);
    // If COMMIT fails, the finished response is dropped, because its refresh token and session
    // were not stored.
    if (response.status == 200 && !lease->exec("COMMIT").ok())
        return databaseError(request);
    return response;
}

// Opens the transaction for both grants. The helpers neither begin nor commit; they report through
// the response, and the decision is made here after they return.
HttpResponse AuthService::token(const HttpRequest& request)
{
    bool ok = false;
    const QJsonObject body = parseObject(request.body, &ok);
    if (!ok)
        return authError(request, 400, u"validation_failed"_s,
                         u"Could not parse request body as JSON"_s);
    const QString grant = request.queryValue(u"grant_type"_s);
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError(request);
    lease->exec("BEGIN");
    HttpResponse response;
    if (grant == u"refresh_token"_s)
        response = refresh(request, *lease, body.value(u"refresh_token"_s).toString());
    else if (grant == u"id_token"_s)
        response = idToken(request, *lease, body);
    else
        return authError(request, 400, u"validation_failed"_s, u"Unsupported grant type"_s);
    // A detected reuse revokes the session, which must stick although the answer is an error.
    const bool commit = response.status == 200 || response.headers.contains({"X-Commit", "1"});
    if (commit)
        access_fence::mark(*lease, response);
    // The client gets its tokens only after a successful COMMIT; otherwise the answer turns into a
    // 500.
    if (commit && !lease->exec("COMMIT").ok())
        return databaseError(request);
    // X-Commit is a signal from refresh() to this method and must not reach the client.
    // removeAll() compares the whole pair, so name and value have to match exactly what refresh()
    // sets.
    response.headers.removeAll({"X-Commit", "1"});
    return response;
}

// Exchanges a refresh token for a new one of the same session; each token works once. FOR UPDATE
// OF r makes parallel uses of one token wait for each other: under PostgreSQL's default isolation,
// the second sees revoked as true once the first has committed, and takes the reuse path.
HttpResponse AuthService::refresh(const HttpRequest& request, db::Lease& lease,
                                  const QString& token)
{
    if (token.isEmpty())
        return authError(request, 400, u"validation_failed"_s, u"Refresh token is required"_s);
    const db::Result found =
        lease.exec("SELECT r.session_id, r.revoked, s.user_id, s.revoked_at IS NOT NULL "
                   "FROM auth.refresh_tokens r JOIN auth.sessions s ON s.id = r.session_id "
                   "WHERE r.token = $1 FOR UPDATE OF r",
                   {token.toUtf8()});
    if (!found.ok())
        return databaseError(request);
    // A token of a session that has already ended gets the same answer as an unknown token. It
    // also stops here before the reuse branch, so the first revoked_at is kept.
    if (found.rows() == 0 || found.value(0, 3) == "t")
        return authError(request, 400, u"refresh_token_not_found"_s,
                         u"Invalid Refresh Token: Refresh Token Not Found"_s);
    const QString sessionId = found.text(0, 0);
    if (found.value(0, 1) == "t") {
        // Reuse of a spent token: treat the session as stolen and end it.
        lease.exec("UPDATE auth.sessions SET revoked_at = now() WHERE id = $1",
                   {sessionId.toUtf8()});
        // Ending the session also disables the newest token of the chain, since the lookup above
        // tests the session's revoked_at. The header asks token() to commit in spite of the status
        // 400.
        return authError(request, 400, u"refresh_token_already_used"_s,
                         u"Invalid Refresh Token: Already Used"_s)
            .withHeader("X-Commit", "1");
    }
    // The old token is spent in the same transaction that stores its successor, so a failure
    // between the two commits neither.
    if (!lease
             .exec("UPDATE auth.refresh_tokens SET revoked = true WHERE token = $1",
                   {token.toUtf8()})
             .ok())
        return databaseError(request);
    return sessionResponse(request, lease, found.text(0, 2), sessionId);
}

HttpResponse AuthService::idToken(const HttpRequest& request, db::Lease& lease,
                                  const QJsonObject& body)
{
    const QString provider = body.value(u"provider"_s).toString();
    // An empty idTokenSecret turns this grant off. The provider name is echoed from the request,
    // so it is cut to 40 characters.
    if (provider != u"google"_s || m_config.idTokenSecret.isEmpty())
        return authError(request, 400, u"provider_disabled"_s,
                         u"Provider %1 is not enabled"_s.arg(provider.left(40)));
    QString reason;
    // ID tokens are checked against a secret of their own, not the one that signs access tokens.
    // On failure the reason goes into the error message.
    const auto claims = jwt::verifyHs256(body.value(u"id_token"_s).toString().toUtf8(),
                                         m_config.idTokenSecret, &reason);
    if (!claims)
        return authError(request, 400, u"bad_jwt"_s, u"Bad ID token: "_s + reason);
    const QString email = claims->value(u"email"_s).toString();
    if (!isValidEmail(email) || claims->value(u"sub"_s).toString().isEmpty())
        return authError(request, 400, u"bad_jwt"_s, u"Bad ID token: missing email or sub"_s);
    return signIn(request, lease, email, u"google"_s);
}

// Finds or creates the user in one statement, so two first sign-ins at once end up with one row.
// RETURNING gives the id for a fresh row as well as for an updated one, and the session is then
// created for that id.
HttpResponse AuthService::signIn(const HttpRequest& request, db::Lease& lease, const QString& email,
                                 const QString& provider)
{
    // Written whole only for a new user. An existing user keeps its provider value, and only the
    // providers list is updated.
    const QByteArray appMeta = QJsonDocument(QJsonObject{{u"provider"_s, provider},
                                                         {u"providers"_s, QJsonArray{provider}}})
                                   .toJson(QJsonDocument::Compact);
    // On a conflict the first email_confirmed_at stays. The provider is added to the list and
    // DISTINCT drops repeats: ["email"] plus google gives ["email","google"], and another google
    // sign-in leaves that unchanged. The conflict target needs a unique index on lower(email).
    const db::Result user = lease.exec(
        "INSERT INTO auth.users AS u (email, raw_app_meta_data, email_confirmed_at, "
        "last_sign_in_at) "
        "VALUES (lower($1), $2::jsonb, now(), now()) "
        "ON CONFLICT (lower(email)) DO UPDATE SET "
        "  email_confirmed_at = coalesce(u.email_confirmed_at, now()), last_sign_in_at = now(), "
        "  updated_at = now(), raw_app_meta_data = jsonb_set(u.raw_app_meta_data, '{providers}', "
        "    (SELECT to_jsonb(array_agg(DISTINCT p)) FROM jsonb_array_elements_text("
        "       coalesce(u.raw_app_meta_data->'providers', '[]') || to_jsonb($3::text)) p)) "
        "RETURNING id",
        {email.toUtf8(), appMeta, provider.toUtf8()});
    if (!user.ok())
        return databaseError(request);
    // Each sign-in adds a session and leaves the user's other sessions as they are, so several
    // devices can be signed in side by side.
    const db::Result session = lease.exec(
        "INSERT INTO auth.sessions (user_id) VALUES ($1) RETURNING id", {user.value(0, 0)});
    if (!session.ok())
        return databaseError(request);
    return sessionResponse(request, lease, user.text(0, 0), session.text(0, 0));
}

// The last step of both signIn() and refresh(). The refresh token is stored in the caller's
// transaction, so the response may be sent only once that transaction has committed.
HttpResponse AuthService::sessionResponse(const HttpRequest& request, db::Lease& lease,
                                          const QString& userId, const QString& sessionId)
{
    const QByteArray refreshToken = randomToken();
    if (!lease
             .exec("INSERT INTO auth.refresh_tokens (token, session_id) VALUES ($1, $2)",
                   {refreshToken, sessionId.toUtf8()})
             .ok())
        return databaseError(request);
    // Read in the same transaction, so the user object already shows the last_sign_in_at and
    // providers that signIn() has just written.
    const db::Result row = lease.exec(kUserJsonSql, {userId.toUtf8()});
    if (!row.ok() || row.rows() != 1)
        return databaseError(request);
    const QJsonObject user = QJsonDocument::fromJson(row.value(0, 0)).object();

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // One time value feeds the exp claim and expires_at, so they agree: at 1000 with a lifetime of
    // 3600 both are 4600, and expires_in is 3600.
    const qint64 expiresAt = now + m_config.accessTokenTtlSecs;
    // session_id ties the token to a row that can be revoked; sessionIsActive(), logout() and
    // user() depend on it. The e-mail and metadata are copies from the time of issue, so later
    // changes appear in the claims only with the next token.
    const QJsonObject claims{
        {u"iss"_s, u"korvantis-localbackend/auth/v1"_s},
        {u"sub"_s, userId},
        {u"aud"_s, u"authenticated"_s},
        {u"exp"_s, expiresAt},
        {u"iat"_s, now},
        {u"email"_s, user.value(u"email"_s)},
        {u"phone"_s, u""_s},
        {u"app_metadata"_s, user.value(u"app_metadata"_s)},
        {u"user_metadata"_s, user.value(u"user_metadata"_s)},
        {u"role"_s, u"authenticated"_s},
        {u"aal"_s, u"aal1"_s},
        {u"session_id"_s, sessionId},
        {u"is_anonymous"_s, false},
    };
    return HttpResponse::json(200,
                              QJsonObject{
                                  {u"access_token"_s,
                                   QString::fromLatin1(jwt::signHs256(claims, m_config.jwtSecret))},
                                  {u"token_type"_s, u"bearer"_s},
                                  {u"expires_in"_s, m_config.accessTokenTtlSecs},
                                  {u"expires_at"_s, expiresAt},
                                  {u"refresh_token"_s, QString::fromLatin1(refreshToken)},
                                  {u"user"_s, user},
                              })
        .withHeader("X-Supabase-Api-Version", "2024-01-01");
}

HttpResponse AuthService::logout(const HttpRequest& request)
{
    QString reason;
    const auto claims = jwt::verifyHs256(request.bearerOrApiKey(), m_config.jwtSecret, &reason);
    if (!claims)
        return authError(request, 401, u"bad_jwt"_s, u"invalid JWT: "_s + reason);
    const QString sub = claims->value(u"sub"_s).toString();
    const QString sessionId = claims->value(u"session_id"_s).toString();
    // A key can be correctly signed and still name no user or session, as the API keys do; there
    // is nothing to sign out then.
    if (sub.isEmpty() || sessionId.isEmpty())
        return authError(request, 403, u"bad_jwt"_s, u"invalid claim: missing sub claim"_s);
    // local ends the session of this token and others ends all but this one. Any other value, a
    // missing scope included, ends every session of the user.
    const QString scope = request.queryValue(u"scope"_s);
    // Sessions that have already ended keep their first revoked_at. A repeated logout may update
    // no rows and still answers 204.
    QByteArray sql = "UPDATE auth.sessions SET revoked_at = now() "
                     "WHERE revoked_at IS NULL AND user_id = $1";
    db::Params params{sub.toUtf8()};
    if (scope == u"local"_s || scope == u"others"_s) {
        // The second parameter is added only together with the condition that uses $2, because
        // PostgreSQL rejects a statement whose parameter count does not match.
        sql += scope == u"local"_s ? " AND id = $2" : " AND id <> $2";
        params.append(sessionId.toUtf8());
    }
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError(request);
    // In a transaction, so that the answer waits until the ended sessions' channels are closed.
    HttpResponse response = HttpResponse::empty(204);
    if (!lease->exec("BEGIN").ok() || !lease->exec(sql, params).ok())
        return databaseError(request);
    // Comes after the UPDATE, since the fence belongs to the change that statement made.
    access_fence::mark(*lease, response);
    if (!lease->exec("COMMIT").ok())
        return databaseError(request);
    return response;
}

HttpResponse AuthService::user(const HttpRequest& request)
{
    QString reason;
    const auto claims = jwt::verifyHs256(request.bearerOrApiKey(), m_config.jwtSecret, &reason);
    if (!claims)
        return authError(request, 401, u"bad_jwt"_s, u"invalid JWT: "_s + reason);
    const QString sub = claims->value(u"sub"_s).toString();
    if (sub.isEmpty())
        return authError(request, 403, u"bad_jwt"_s, u"invalid claim: missing sub claim"_s);
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError(request);
    // A valid signature is not enough: the token may still be unexpired after a sign-out, so the
    // session row is checked on each call.
    const db::Result session = lease->exec(
        "SELECT 1 FROM auth.sessions WHERE id = $1 AND user_id = $2 AND revoked_at IS NULL",
        {claims->value(u"session_id"_s).toString().toUtf8(), sub.toUtf8()});
    if (!session.ok())
        return databaseError(request);
    if (session.rows() == 0)
        return authError(request, 403, u"session_not_found"_s,
                         u"Session from session_id claim in JWT does not exist"_s);
    // The profile comes from the database instead of the claims, which may be out of date.
    const db::Result row = lease->exec(kUserJsonSql, {sub.toUtf8()});
    if (!row.ok())
        return databaseError(request);
    if (row.rows() == 0)
        return authError(request, 404, u"user_not_found"_s, u"User not found"_s);
    // The query already returns finished JSON text, so it is passed on without parsing.
    return HttpResponse::rawJson(200, row.value(0, 0))
        .withHeader("X-Supabase-Api-Version", "2024-01-01");
}

// Picks the newest code by id, the same one verify() would test, but does not look at used_at or
// expires_at, so the returned code may no longer work. There is no request here to choose an error
// shape from, so errors carry a plain message.
HttpResponse AuthService::lastOtpHook(const QString& email)
{
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return HttpResponse::json(503, QJsonObject{{u"message"_s, u"database unavailable"_s}});
    const db::Result row = lease->exec("SELECT code FROM auth.one_time_codes WHERE lower(email) = "
                                       "lower($1) ORDER BY id DESC LIMIT 1",
                                       {email.toUtf8()});
    if (!row.ok() || row.rows() == 0)
        return HttpResponse::json(404, QJsonObject{{u"message"_s, u"no code for this address"_s}});
    return HttpResponse::json(200, QJsonObject{{u"email"_s, email}, {u"otp"_s, row.text(0, 0)}});
}
