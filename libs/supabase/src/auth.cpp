/*
 * Holds a client's signed-in session: obtains it from the auth service, renews it before it
 * expires, persists it and announces changes. Code verification, ID-token sign-in, refresh and
 * sign-out hand a changed session to applySession, which sets m_session, writes the store and then
 * emits authStateChanged; restore fills m_session from the store directly. Automatic renewal is
 * layered: the timer calls autoRefreshTick, that calls refreshWithRetry, and that calls
 * refreshSession, where overlapping callers share one request. A co_await can outlast the object,
 * so several coroutines check a QPointer to it before touching members again.
 */
#include "supabase/auth.h"

#include "logging.h"
#include "reply_error.h"
#include "supabase/client.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace supabase {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Network failures and gateway-class statuses are worth another try.
bool isRetryable(const Error& error)
{
    // Status 0 means no HTTP answer arrived. A 200 answer without a session matches neither this
    // test nor the fatal one below, so it ends the retries but keeps the session.
    return error.status == 0 || (error.status >= 500 && error.status <= 504) ||
           (error.status >= 520 && error.status <= 530);
}

// The refresh token is no longer usable: the session is gone for good.
bool isFatalRefreshError(const Error& error)
{
    // 408 and 429 are left out because they say nothing about the token: a 400 ends the session,
    // while a 429 keeps it for a later attempt.
    return error.status >= 400 && error.status < 500 && error.status != 408 && error.status != 429;
}

QJsonObject securityObject()
{
    return {{u"captcha_token"_s, QJsonValue::Null}};
}

} // namespace

User User::fromJson(const QJsonObject& json)
{
    // Missing fields become empty strings, so callers detect an unusable answer by an empty id.
    // The whole object is kept in `raw`, which Session::toJson writes back.
    User user;
    user.id = json.value("id"_L1).toString();
    user.email = json.value("email"_L1).toString();
    user.raw = json;
    return user;
}

std::optional<Session> Session::fromJson(const QJsonObject& json)
{
    Session session;
    session.accessToken = json.value("access_token"_L1).toString();
    session.refreshToken = json.value("refresh_token"_L1).toString();
    session.user = User::fromJson(json.value("user"_L1).toObject());
    // The access token and user id are the minimum for a session. An empty refresh token is
    // accepted here and would only show up when a refresh is tried.
    if (session.accessToken.isEmpty() || session.user.id.isEmpty())
        return std::nullopt;
    session.tokenType = json.value("token_type"_L1).toString(u"bearer"_s);
    session.expiresIn = json.value("expires_in"_L1).toInteger();
    session.expiresAt = json.value("expires_at"_L1).toInteger();
    // Without an absolute expiry it is derived from the local clock: at 1,700,000,000 s with
    // expires_in 3600 it becomes 1,700,003,600. If both fields are missing the session counts as
    // expiring now, so the next margin check asks for a refresh.
    if (session.expiresAt == 0)
        session.expiresAt = nowMs() / 1000 + session.expiresIn;
    return session;
}

QJsonObject Session::toJson() const
{
    // The keys must match those fromJson reads, since restore parses this output. The user is
    // written from `raw`, so a change made only to user.id or user.email would be lost on the next
    // load.
    return {{u"access_token"_s, accessToken}, {u"refresh_token"_s, refreshToken},
            {u"token_type"_s, tokenType},     {u"expires_in"_s, expiresIn},
            {u"expires_at"_s, expiresAt},     {u"user"_s, user.raw}};
}

bool Session::expiresWithin(std::chrono::seconds margin) const
{
    // expiresAt is in seconds and the clock in milliseconds. With 50 s left and a 60 s margin,
    // 50000 <= 60000 holds; an expired session gives a negative left side and so matches too.
    return expiresAt * 1000 - nowMs() <= std::chrono::milliseconds(margin).count();
}

QString eventName(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::InitialSession:
        return u"INITIAL_SESSION"_s;
    case AuthChangeEvent::SignedIn:
        return u"SIGNED_IN"_s;
    case AuthChangeEvent::SignedOut:
        return u"SIGNED_OUT"_s;
    case AuthChangeEvent::TokenRefreshed:
        return u"TOKEN_REFRESHED"_s;
    }
    // Reached only for a value outside the enumerators. With no default label above, a compiler
    // can warn when a new event lacks a name.
    return {};
}

Auth::Auth(Client* client, SessionStore* store) : QObject(client), m_client(client), m_store(store)
{
    // The interval is set but the timer stays idle until startAutoRefresh. The task
    // autoRefreshTick returns is dropped, which does not stop it: QCoro tasks start at once and
    // run on without their handle.
    m_tick.setInterval(m_timing.tick);
    connect(&m_tick, &QTimer::timeout, this, [this] { autoRefreshTick(); });
}

std::optional<User> Auth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QString Auth::accessToken() const
{
    return m_session ? m_session->accessToken : QString();
}

void Auth::setRefreshTiming(const RefreshTiming& timing)
{
    m_timing = timing;
    // A running timer restarts with the new interval. The margin, cooldown and retry delay are
    // read from m_timing at their next use.
    m_tick.setInterval(timing.tick);
}

void Auth::startAutoRefresh()
{
    m_tick.start();
    // Checks at once, so a session already close to expiry does not wait a whole interval for its
    // first refresh.
    autoRefreshTick();
}

void Auth::stopAutoRefresh()
{
    // Stops further ticks only; a refresh already under way still finishes and applies its result.
    m_tick.stop();
}

QCoro::Task<Result<void>> Auth::signInWithOtp(const QString& email, const OtpOptions& options)
{
    // The reference parameters are read only before the co_await, because the coroutine frame
    // stores the references and not the strings. Success yields no session: the user gets one by
    // passing the received code to verifyOtp.
    HttpRequest request;
    request.method = "POST";
    request.url = m_client->serviceUrl(u"auth"_s);
    request.url.setPath(request.url.path() + u"/otp"_s);
    if (options.redirectTo.isValid())
        request.url.setQuery(QUrlQuery{{u"redirect_to"_s, options.redirectTo.toString()}});
    request.headers = {{"Content-Type", "application/json;charset=UTF-8"},
                       {"X-Supabase-Api-Version", "2024-01-01"}};
    const QJsonObject body{{u"email"_s, email},
                           {u"data"_s, QJsonObject()},
                           {u"create_user"_s, options.createUser},
                           {u"gotrue_meta_security"_s, securityObject()},
                           {u"code_challenge"_s, QJsonValue::Null},
                           {u"code_challenge_method"_s, QJsonValue::Null}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess()) {
        Error error = replyError(reply);
        qCInfo(lcAuth).noquote() << "one-time code request failed:" << error.toString();
        co_return error;
    }
    co_return Result<void>();
}

QCoro::Task<Result<Session>> Auth::verifyOtp(const QString& email, const QString& token,
                                             OtpType type)
{
    HttpRequest request;
    request.method = "POST";
    request.url = m_client->serviceUrl(u"auth"_s);
    request.url.setPath(request.url.path() + u"/verify"_s);
    request.headers = {{"Content-Type", "application/json;charset=UTF-8"},
                       {"X-Supabase-Api-Version", "2024-01-01"}};
    const QJsonObject body{{u"email"_s, email},
                           {u"token"_s, token},
                           {u"type"_s, type == OtpType::Email ? u"email"_s : u"magiclink"_s},
                           {u"gotrue_meta_security"_s, securityObject()}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess()) {
        Error error = replyError(reply);
        qCInfo(lcAuth).noquote() << "code verification failed:" << error.toString();
        co_return error;
    }
    const std::optional<Session> session =
        Session::fromJson(QJsonDocument::fromJson(reply.body).object());
    if (!session)
        co_return Error::make(ErrorKind::Validation, u"The answer carried no session"_s,
                              reply.status);
    // The session is in place, the store has answered and SIGNED_IN has been emitted before the
    // caller gets its result. The local copy is returned, since m_session may have changed during
    // the wait.
    co_await applySession(*session, AuthChangeEvent::SignedIn);
    co_return *session;
}

QCoro::Task<Result<Session>> Auth::signInWithIdToken(const QString& provider,
                                                     const QString& idToken,
                                                     const QString& accessToken,
                                                     const QString& nonce)
{
    // Empty optional tokens are sent as JSON null, not as empty strings.
    QJsonObject body{{u"provider"_s, provider},
                     {u"id_token"_s, idToken},
                     {u"access_token"_s, accessToken.isEmpty() ? QJsonValue() : accessToken},
                     {u"nonce"_s, nonce.isEmpty() ? QJsonValue() : nonce},
                     {u"gotrue_meta_security"_s, securityObject()}};
    QString grant = u"id_token"_s;
    Result<Session> result = co_await tokenRequest(std::move(grant), std::move(body));
    if (!result.ok()) {
        qCInfo(lcAuth).noquote() << "ID-token sign-in failed:" << result.error().toString();
        co_return result;
    }
    co_await applySession(result.value(), AuthChangeEvent::SignedIn);
    co_return result;
}

QCoro::Task<Result<Session>> Auth::tokenRequest(QString grantType, QJsonObject body)
{
    // Shared by the ID-token and refresh grants. It leaves m_session alone, so each caller applies
    // the result with its own event. The parameters are by value so the frame owns them.
    HttpRequest request;
    request.method = "POST";
    request.url = m_client->serviceUrl(u"auth"_s);
    request.url.setPath(request.url.path() + u"/token"_s);
    request.url.setQuery(QUrlQuery{{u"grant_type"_s, grantType}});
    request.headers = {{"Content-Type", "application/json;charset=UTF-8"},
                       {"X-Supabase-Api-Version", "2024-01-01"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess())
        co_return replyError(reply);
    const std::optional<Session> session =
        Session::fromJson(QJsonDocument::fromJson(reply.body).object());
    if (!session)
        co_return Error::make(ErrorKind::Server, u"The answer carried no session"_s, reply.status);
    co_return *session;
}

QCoro::Task<Result<Session>> Auth::refreshSession()
{
    // A second caller waits for the running request instead of sending the same refresh token
    // again, and receives a copy of the same result, success or error.
    if (m_refreshing) {
        QPointer<Auth> self(this);
        co_await qCoro(this, &Auth::refreshFinished);
        if (!self || !m_lastRefresh)
            co_return Error::make(ErrorKind::Network, u"The refresh was abandoned"_s);
        co_return *m_lastRefresh;
    }
    if (!m_session)
        co_return Error::make(ErrorKind::Unauthorized, u"No session to refresh"_s, 0,
                              u"session_not_found"_s);

    // Set before the first suspension, so a call arriving during the request takes the waiting
    // branch above.
    m_refreshing = true;
    const QString refreshToken = m_session->refreshToken;
    // Built outside the co_await: g++ 12 mishandles string literals inside one.
    QJsonObject body{{u"refresh_token"_s, refreshToken}};
    QString grant = u"refresh_token"_s;
    Result<Session> result = co_await tokenRequest(std::move(grant), std::move(body));
    m_refreshing = false;
    // Must be stored before refreshFinished is emitted, as the waiters read it when they resume.
    // The flag is cleared first so that a caller reacting to the signal can start a new refresh.
    m_lastRefresh = result;
    QPointer<Auth> self(this);
    Q_EMIT refreshFinished();
    // Code run by the signal may delete this object; the result is a local and can still be
    // returned.
    if (!self)
        co_return result;

    if (result.ok()) {
        qCDebug(lcAuth) << "session refreshed";
        co_await applySession(result.value(), AuthChangeEvent::TokenRefreshed);
    } else {
        qCInfo(lcAuth).noquote() << "refresh failed:" << result.error().toString();
        // Signs out only if the held session still has the token that was refused. If the user
        // signed in again during the request, the refusal concerns the old token and the new
        // session stays.
        if (isFatalRefreshError(result.error()) && m_session &&
            m_session->refreshToken == refreshToken)
            co_await applySession(std::nullopt, AuthChangeEvent::SignedOut);
    }
    co_return result;
}

QCoro::Task<Result<Session>> Auth::refreshWithRetry(std::chrono::milliseconds budget)
{
    QPointer<Auth> self(this);
    const qint64 deadline = nowMs() + budget.count();
    std::chrono::milliseconds delay = m_timing.firstRetryDelay;
    for (;;) {
        Result<Session> result = co_await refreshSession();
        // Gives up when the next attempt would not start before the deadline. With a first delay
        // of 1 s, a budget of 10 s and instant failures, attempts run at 0, 1, 3 and 7 s; then 7 +
        // 8 passes 10 and the last error is returned. The budget limits when attempts start, not
        // how long a request takes.
        if (!self || result.ok() || !isRetryable(result.error()) ||
            nowMs() + delay.count() >= deadline)
            co_return result;
        co_await QCoro::sleepFor(delay);
        if (!self)
            co_return result;
        delay *= 2;
    }
}

QCoro::Task<void> Auth::autoRefreshTick()
{
    // Skips the tick while an earlier one is still retrying, without a session, during the
    // cooldown after a failure, or while the token has more than the margin left. The cast drops
    // fractions, so a 1500 ms margin counts as 1 s.
    if (m_tickRunning || !m_session || nowMs() < m_cooldownUntilMs ||
        !m_session->expiresWithin(
            std::chrono::duration_cast<std::chrono::seconds>(m_timing.margin)))
        co_return;
    // Separate from m_refreshing, which is false during the sleeps between attempts; this flag
    // covers the whole retry sequence.
    m_tickRunning = true;
    QPointer<Auth> self(this);
    const Result<Session> result = co_await refreshWithRetry(m_timing.tick);
    if (!self)
        co_return;
    m_tickRunning = false;
    // Success clears the cooldown; a failure that used up the attempts keeps later ticks quiet
    // until the cooldown ends.
    m_cooldownUntilMs = result.ok() ? 0 : nowMs() + m_timing.cooldown.count();
}

QCoro::Task<Result<void>> Auth::signOut(SignOutScope scope)
{
    if (m_session) {
        HttpRequest request;
        request.method = "POST";
        request.url = m_client->serviceUrl(u"auth"_s);
        request.url.setPath(request.url.path() + u"/logout"_s);
        const QString scopeText = scope == SignOutScope::Global  ? u"global"_s
                                  : scope == SignOutScope::Local ? u"local"_s
                                                                 : u"others"_s;
        request.url.setQuery(QUrlQuery{{u"scope"_s, scopeText}});
        // Set explicitly from the held session, which keeps send from adding its own Authorization
        // header.
        request.headers = {{"Authorization", "Bearer " + m_session->accessToken.toUtf8()},
                           {"X-Supabase-Api-Version", "2024-01-01"}};
        const HttpReply reply = co_await m_client->send(std::move(request));
        // A token the server no longer knows still ends the local session.
        if (!reply.isSuccess() && reply.status != 401 && reply.status != 403 &&
            reply.status != 404) {
            // Other failures, such as no connection or a 500, keep the local session, so the
            // caller can try signing out again.
            Error error = replyError(reply);
            qCInfo(lcAuth).noquote() << "sign-out failed:" << error.toString();
            co_return error;
        }
    }
    // Ending the other sessions leaves this one signed in. For the remaining scopes the session is
    // cleared and SIGNED_OUT emitted even when none was held.
    if (scope != SignOutScope::Others)
        co_await applySession(std::nullopt, AuthChangeEvent::SignedOut);
    co_return Result<void>();
}

QCoro::Task<Result<User>> Auth::fetchUser()
{
    if (!m_session)
        co_return Error::make(ErrorKind::Unauthorized, u"Not signed in"_s);
    // The method stays at its default GET, and send adds the bearer token. The user is only
    // returned; the copy inside m_session is not updated.
    HttpRequest request;
    request.url = m_client->serviceUrl(u"auth"_s);
    request.url.setPath(request.url.path() + u"/user"_s);
    request.headers = {{"X-Supabase-Api-Version", "2024-01-01"}};
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess())
        co_return replyError(reply);
    const User user = User::fromJson(QJsonDocument::fromJson(reply.body).object());
    if (user.id.isEmpty())
        co_return Error::make(ErrorKind::Server, u"The answer carried no user"_s, reply.status);
    co_return user;
}

QCoro::Task<Result<void>> Auth::setSession(std::optional<Session> session)
{
    QPointer<Auth> self(this);
    // Read before the move below, after which `session` no longer tells reliably what was passed
    // in.
    const bool held = session.has_value();
    const AuthChangeEvent event = held ? AuthChangeEvent::SignedIn : AuthChangeEvent::SignedOut;
    co_await applySession(std::move(session), event);
    if (!self || !m_session ||
        !m_session->expiresWithin(
            std::chrono::duration_cast<std::chrono::seconds>(m_timing.margin)))
        co_return Result<void>();
    // A session close to expiry is announced as SIGNED_IN first and refreshed afterwards. An error
    // here does not always mean signed out: after a network failure the given session is still
    // held, after a fatal refusal it has been cleared.
    const Result<Session> refreshed = co_await refreshSession();
    if (!refreshed.ok())
        co_return refreshed.error();
    co_return Result<void>();
}

QCoro::Task<void> Auth::applySession(std::optional<Session> session, AuthChangeEvent event)
{
    // Replaced before the store is awaited, so accessToken() gives the new token during the write.
    // The event follows the write, and is emitted even if the store refuses, in which case the
    // session lasts only for this run.
    m_session = std::move(session);
    QPointer<Auth> self(this);
    if (m_store) {
        bool stored = false;
        if (m_session) {
            const QByteArray saved =
                QJsonDocument(m_session->toJson()).toJson(QJsonDocument::Compact);
            stored = co_await m_store->save(saved);
        } else {
            stored = co_await m_store->clear();
        }
        if (!self)
            co_return;
        if (!stored)
            qCWarning(lcAuth) << "the session store refused the session";
    }
    Q_EMIT authStateChanged(event);
}

QCoro::Task<void> Auth::restore(bool autoRefresh)
{
    QPointer<Auth> self(this);
    if (m_store) {
        const std::optional<QByteArray> stored = co_await m_store->load();
        if (!self)
            co_return;
        if (stored) {
            // Assigned directly, not through applySession, so loading neither writes the session
            // back nor emits SIGNED_IN.
            m_session = Session::fromJson(QJsonDocument::fromJson(*stored).object());
            if (!m_session) {
                qCWarning(lcAuth) << "discarding an unreadable stored session";
                co_await m_store->clear();
                if (!self)
                    co_return;
            }
        }
    }
    if (m_session && m_session->expiresWithin(
                         std::chrono::duration_cast<std::chrono::seconds>(m_timing.margin))) {
        // One attempt without retries, so a start without a connection is not held up by backoff.
        // The refresh may emit TOKEN_REFRESHED or SIGNED_OUT before INITIAL_SESSION; after a
        // network error the stored session is kept.
        const Result<Session> refreshed = co_await refreshSession();
        if (!self)
            co_return;
        if (!refreshed.ok())
            qCInfo(lcAuth) << "the stored session could not be refreshed";
    }
    // Emitted with or without a session, so listeners learn that restoring is over. The timer
    // starts afterwards, which keeps its first check from running ahead of this event.
    Q_EMIT authStateChanged(AuthChangeEvent::InitialSession);
    if (autoRefresh)
        startAutoRefresh();
}

} // namespace supabase
