// The local stand-in of the identity-verification API and of the identity SDK's check step:
// sessions, statuses and results in the wire format the client speaks, kept in the local
// backend's database (schema kyc_standin). A verified result is granted to the creator through
// the backend's own path (app_private.grant_identity_verified); the client never writes it.
//
//   korvantis-kyc-standin --pg CONNINFO --jwt-secret-file FILE [--port N] [--port-file FILE]
//
// Every call carries the caller's session (Authorization: Bearer, a gateway access token) and
// acts only for the ids the backend counts as that session's user's (app_private.ids_of_auth_user:
// itself and the profiles a sign-in bound to it): 401 without a session or with one that was
// signed out, 403 for another creator, 404 for a creator with no profile.
//
// POST /api/kyc/create-session   {creator_id, installation_id, country_code, currency_code,
//                                 country, is_adult} -> {session_token} or {error, detail, ...}
// GET  /api/kyc/status           x-creator-id -> {status, is_identity_verified, is_under_review,
//                                 failure_reason_display}
// POST /sdk/v1/verify            {session_token}: the SDK's checks finished. The result is
//                                 "VERIFIED" unless the creator's row plans a refusal
//                                 (planned_outcome 'refuse', set by tests).

#include "auth.h"
#include "config.h"
#include "db.h"
#include "http.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// The largest body any call needs (a few short fields).
constexpr qint64 kMaxBodyBytes = 16 * 1024;
// Profile ids are uuids or short texts; anything longer is not an id.
constexpr qsizetype kMaxIdChars = 100;

HttpResponse json(const QJsonObject& body, int status = 200)
{
    return HttpResponse::json(status, body);
}

HttpResponse failure(const QString& error, const QString& detail, int status = 400)
{
    return json({{u"error"_s, error}, {u"detail"_s, detail}}, status);
}

// The database's own text stays in the log; the caller learns only that the service is down.
HttpResponse unavailable(const QString& detail)
{
    qWarning("identity stand-in: %s", qPrintable(detail));
    return failure(u"kyc_schema_not_ready"_s, u"The verification store is not available"_s, 503);
}

QString newToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A creator id as a client may send it: non-empty, short, no control characters.
bool plausibleId(const QString& id)
{
    if (id.isEmpty() || id.size() > kMaxIdChars)
        return false;
    return std::none_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

class Standin
{
public:
    Standin(QByteArray conninfo, QByteArray secret)
        : m_pool(std::move(conninfo)), m_secret(std::move(secret))
    {
    }

    HttpResponse serve(const HttpRequest& request)
    {
        const QString path = request.path.join(u'/');
        const bool post = request.method == "POST";
        if (path == u"api/kyc/create-session" && post)
            return withCaller(request, [&](db::Lease& lease, const QString& user) {
                return createSession(lease, user, request);
            });
        if (path == u"api/kyc/status" && request.method == "GET")
            return withCaller(request, [&](db::Lease& lease, const QString& user) {
                return status(lease, user, request);
            });
        if (path == u"sdk/v1/verify" && post)
            return withCaller(request, [&](db::Lease& lease, const QString& user) {
                return verify(lease, user, request);
            });
        return failure(u"not_found"_s, u"No such call"_s, 404);
    }

private:
    // Runs body with a database lease and the session's user, or answers why it cannot. A
    // token outlives its session until it expires: one whose session was signed out or
    // revoked is refused, as the gateway's services refuse it.
    template <typename Body> HttpResponse withCaller(const HttpRequest& request, Body body)
    {
        QString error;
        const auto caller = authenticate(request, m_secret, &error);
        const QString user = caller ? caller->claims.value(u"sub"_s).toString() : QString();
        if (user.isEmpty())
            return failure(u"unauthorized"_s, u"Sign in to verify your identity"_s, 401);
        auto lease = m_pool.acquire(&error);
        if (!lease)
            return unavailable(error);
        const auto active = sessionIsActive(*lease, *caller);
        if (!active)
            return unavailable(u"the session could not be checked"_s);
        if (!*active)
            return failure(u"unauthorized"_s, u"The session has ended: sign in again"_s, 401);
        return body(*lease, user);
    }

    // Refuses a creator id that is not one of the session's own: an answer, or nothing.
    static std::optional<HttpResponse> refuseCreator(db::Lease& lease, const QString& user,
                                                     const QString& creator)
    {
        if (!plausibleId(creator))
            return failure(u"invalid_request"_s, u"creator_id is not a valid id"_s);
        const db::Result owned =
            lease.exec("SELECT $2 = ANY (app_private.ids_of_auth_user($1)), "
                       "EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = $2)",
                       {utf8(user), utf8(creator)});
        if (!owned.ok())
            return unavailable(owned.message());
        if (owned.text(0, 0) != u"t")
            return failure(u"forbidden"_s, u"This session verifies its own account only"_s, 403);
        if (owned.text(0, 1) != u"t")
            return failure(u"unknown_creator"_s, u"No such creator"_s, 404);
        return std::nullopt;
    }

    static HttpResponse createSession(db::Lease& lease, const QString& user,
                                      const HttpRequest& request)
    {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString creator = body.value(u"creator_id"_s).toString().trimmed();
        if (creator.isEmpty())
            return failure(u"invalid_request"_s, u"creator_id is required"_s);
        if (!body.value(u"is_adult"_s).toBool())
            return failure(u"adult_required"_s, u"Only adults can verify in this flow"_s);
        if (auto refusal = refuseCreator(lease, user, creator))
            return *refusal;
        const QString country = body.value(u"country_code"_s).toString().left(8);
        const QString currency = body.value(u"currency_code"_s).toString().left(8);
        const db::Result row = lease.exec(
            "SELECT status FROM kyc_standin.verifications WHERE creator_id = $1", {utf8(creator)});
        if (!row.ok())
            return unavailable(row.message());
        const QString status = row.rows() ? row.text(0, 0) : QString();
        if (status == u"VERIFIED")
            return failure(u"already_verified"_s, {});
        if (status == u"IN_REVIEW")
            return json({{u"error"_s, u"verification_already_active"_s},
                         {u"status"_s, u"IN_PROGRESS"_s},
                         {u"is_under_review"_s, true}},
                        409);
        const QString token = newToken();
        const db::Result saved =
            lease.exec("INSERT INTO kyc_standin.verifications (creator_id, status, "
                       "session_token, country_code, currency_code, is_adult, updated_at) "
                       "VALUES ($1, 'IN_PROGRESS', $2, $3, $4, true, now()) "
                       "ON CONFLICT (creator_id) DO UPDATE SET status = 'IN_PROGRESS', "
                       "session_token = $2, country_code = $3, currency_code = $4, "
                       "is_adult = true, failure_reason = NULL, updated_at = now()",
                       {utf8(creator), utf8(token), utf8(country), utf8(currency)});
        if (!saved.ok())
            return unavailable(saved.message());
        return json({{u"session_token"_s, token}});
    }

    static HttpResponse status(db::Lease& lease, const QString& user, const HttpRequest& request)
    {
        const QString creator = QString::fromUtf8(request.header("x-creator-id")).trimmed();
        if (creator.isEmpty())
            return failure(u"invalid_request"_s, u"x-creator-id is required"_s);
        if (auto refusal = refuseCreator(lease, user, creator))
            return *refusal;
        const db::Result row = lease.exec(
            "SELECT status, failure_reason FROM kyc_standin.verifications WHERE creator_id = $1",
            {utf8(creator)});
        if (!row.ok())
            return unavailable(row.message());
        QString status = row.rows() ? row.text(0, 0) : u"NOT_STARTED"_s;
        const bool review = status == u"IN_REVIEW";
        if (review)
            status = u"IN_PROGRESS"_s;
        QJsonObject answer{{u"status"_s, status},
                           {u"is_identity_verified"_s, status == u"VERIFIED"},
                           {u"is_under_review"_s, review}};
        if (row.rows() && !row.isNull(0, 1))
            answer.insert(u"failure_reason_display"_s, row.text(0, 1));
        return json(answer);
    }

    static HttpResponse verify(db::Lease& lease, const QString& user, const HttpRequest& request)
    {
        const QString token =
            QJsonDocument::fromJson(request.body).object().value(u"session_token"_s).toString();
        if (token.isEmpty() || token.size() > 200)
            return failure(u"invalid_request"_s, u"session_token is required"_s);
        const db::Result owner =
            lease.exec("SELECT creator_id FROM kyc_standin.verifications WHERE session_token = $1",
                       {utf8(token)});
        if (!owner.ok())
            return unavailable(owner.message());
        if (owner.rows() == 0)
            return failure(u"invalid_session"_s, u"Unknown or used session"_s, 404);
        if (auto refusal = refuseCreator(lease, user, owner.text(0, 0)))
            return *refusal;
        // One transaction: the result and the backend's grant land together.
        lease.exec("BEGIN");
        const db::Result row = lease.exec("UPDATE kyc_standin.verifications SET "
                                          "status = CASE WHEN planned_outcome = 'refuse' "
                                          "THEN 'VERIFICATION_FAILED' ELSE 'VERIFIED' END, "
                                          "failure_reason = CASE WHEN planned_outcome = 'refuse' "
                                          "THEN 'Your document could not be verified.' END, "
                                          "session_token = NULL, updated_at = now() "
                                          "WHERE session_token = $1 AND status = 'IN_PROGRESS' "
                                          "RETURNING creator_id, status",
                                          {utf8(token)});
        if (!row.ok() || row.rows() == 0) {
            lease.exec("ROLLBACK");
            return failure(u"invalid_session"_s, u"Unknown or used session"_s, 404);
        }
        if (row.text(0, 1) == u"VERIFIED") {
            const db::Result grant =
                lease.exec("SELECT app_private.grant_identity_verified($1)", {row.value(0, 0)});
            if (!grant.ok()) {
                lease.exec("ROLLBACK");
                return unavailable(grant.message());
            }
        }
        lease.exec("COMMIT");
        return json({{u"status"_s, row.text(0, 1)}});
    }

    db::Pool m_pool;
    QByteArray m_secret;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption pgOption(u"pg"_s, u"libpq connection string"_s, u"conninfo"_s);
    const QCommandLineOption secretOption(u"jwt-secret-file"_s,
                                          u"The gateway's HS256 signing secret"_s, u"path"_s);
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: any)"_s, u"port"_s,
                                        u"0"_s);
    const QCommandLineOption portFileOption(u"port-file"_s, u"Write the port here"_s, u"file"_s);
    parser.addOptions({pgOption, secretOption, portOption, portFileOption});
    parser.addHelpOption();
    parser.process(app);

    QFile secretFile(parser.value(secretOption));
    if (!secretFile.open(QIODevice::ReadOnly)) {
        qCritical("korvantis-kyc-standin: --jwt-secret-file is required and must be readable");
        return 2;
    }
    const QByteArray secret = secretFile.readAll().trimmed();
    if (secret.size() < 16) {
        qCritical("korvantis-kyc-standin: the secret is shorter than 16 bytes");
        return 2;
    }

    Standin standin(parser.value(pgOption).toUtf8(), secret);
    HttpLimits limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    BodyBudget budget(64 * kMaxBodyBytes);
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // Owned by the server; deletes itself once its socket closes.
            auto* connection = new HttpConnection(socket, limits, &budget, {}, &server);
            QObject::connect(connection, &HttpConnection::requestReady, connection,
                             [&standin, connection](const HttpRequest& request) {
                                 connection->respond(standin.serve(request));
                             });
        }
    });
    if (!server.listen(QHostAddress::LocalHost, parser.value(portOption).toUShort())) {
        qCritical("korvantis-kyc-standin: could not listen");
        return 1;
    }
    const quint16 port = server.serverPort();
    if (parser.isSet(portFileOption)) {
        QSaveFile file(parser.value(portFileOption));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(port) + '\n') < 0 ||
            !file.commit()) {
            qCritical("korvantis-kyc-standin: could not write the port file");
            return 1;
        }
    }
    qInfo("identity stand-in listening on http://127.0.0.1:%u", port);
    return app.exec();
}
