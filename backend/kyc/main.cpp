// The local stand-in of the identity-verification API and of the identity SDK's check step:
// sessions, statuses and results in the wire format the client speaks, kept in the local
// backend's database (schema kyc_standin). A verified result is granted to the creator through
// the backend's own path (app_private.grant_identity_verified); the client never writes it.
//
//   korvantis-kyc-standin --pg CONNINFO [--port N] [--port-file FILE]
//
// POST /api/kyc/create-session   {creator_id, installation_id, country_code, currency_code,
//                                 country, is_adult} -> {session_token} or {error, detail, ...}
// GET  /api/kyc/status           x-creator-id -> {status, is_identity_verified, is_under_review,
//                                 failure_reason_display}
// POST /sdk/v1/verify            {session_token}: the SDK's checks finished. The result is
//                                 "VERIFIED" unless the creator's row plans a refusal
//                                 (planned_outcome 'refuse', set by tests).

#include "db.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace {

QHttpServerResponse
json(const QJsonObject& body,
     QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok)
{
    return QHttpServerResponse(body, status);
}

QHttpServerResponse
failure(const QString& error, const QString& detail,
        QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::BadRequest)
{
    return json({{u"error"_s, error}, {u"detail"_s, detail}}, status);
}

QHttpServerResponse unavailable(const QString& detail)
{
    return failure(u"kyc_schema_not_ready"_s, detail,
                   QHttpServerResponse::StatusCode::ServiceUnavailable);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption pgOption(u"pg"_s, u"libpq connection string"_s, u"conninfo"_s);
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: any)"_s, u"port"_s,
                                        u"0"_s);
    const QCommandLineOption portFileOption(u"port-file"_s, u"Write the port here"_s, u"file"_s);
    parser.addOptions({pgOption, portOption, portFileOption});
    parser.addHelpOption();
    parser.process(app);

    db::Pool pool(parser.value(pgOption).toUtf8());
    QHttpServer server;

    const auto withDb = [&pool](auto body) -> QHttpServerResponse {
        QString error;
        auto lease = pool.acquire(&error);
        if (!lease)
            return unavailable(error);
        return body(*lease);
    };

    server.route(
        u"/api/kyc/create-session"_s, QHttpServerRequest::Method::Post,
        [&](const QHttpServerRequest& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
            const QString creator = body.value(u"creator_id"_s).toString().trimmed();
            if (creator.isEmpty())
                return failure(u"invalid_request"_s, u"creator_id is required"_s);
            if (!body.value(u"is_adult"_s).toBool())
                return failure(u"adult_required"_s, u"Only adults can verify in this flow"_s);
            return withDb([&](db::Lease& lease) {
                const db::Result row =
                    lease.exec("SELECT status, session_token IS NOT NULL AND status = 'IN_REVIEW' "
                               "FROM kyc_standin.verifications WHERE creator_id = $1",
                               {utf8(creator)});
                if (!row.ok())
                    return unavailable(row.message());
                const QString status = row.rows() ? row.text(0, 0) : QString();
                if (status == u"VERIFIED")
                    return failure(u"already_verified"_s, {});
                if (status == u"IN_REVIEW")
                    return json({{u"error"_s, u"verification_already_active"_s},
                                 {u"status"_s, u"IN_PROGRESS"_s},
                                 {u"is_under_review"_s, true}},
                                QHttpServerResponse::StatusCode::Conflict);
                const QString token = newToken();
                const db::Result saved = lease.exec(
                    "INSERT INTO kyc_standin.verifications (creator_id, status, "
                    "session_token, country_code, currency_code, is_adult, updated_at) "
                    "VALUES ($1, 'IN_PROGRESS', $2, $3, $4, true, now()) "
                    "ON CONFLICT (creator_id) DO UPDATE SET status = 'IN_PROGRESS', "
                    "session_token = $2, country_code = $3, currency_code = $4, "
                    "is_adult = true, failure_reason = NULL, updated_at = now()",
                    {utf8(creator), utf8(token), utf8(body.value(u"country_code"_s).toString()),
                     utf8(body.value(u"currency_code"_s).toString())});
                if (!saved.ok())
                    return unavailable(saved.message());
                return json({{u"session_token"_s, token}});
            });
        });

    server.route(u"/api/kyc/status"_s, QHttpServerRequest::Method::Get,
                 [&](const QHttpServerRequest& request) {
                     const QString creator =
                         QString::fromUtf8(request.value("x-creator-id")).trimmed();
                     if (creator.isEmpty())
                         return failure(u"invalid_request"_s, u"x-creator-id is required"_s);
                     return withDb([&](db::Lease& lease) {
                         const db::Result row = lease.exec(
                             "SELECT status, failure_reason FROM kyc_standin.verifications "
                             "WHERE creator_id = $1",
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
                     });
                 });

    server.route(u"/sdk/v1/verify"_s, QHttpServerRequest::Method::Post,
                 [&](const QHttpServerRequest& request) {
                     const QString token = QJsonDocument::fromJson(request.body())
                                               .object()
                                               .value(u"session_token"_s)
                                               .toString();
                     if (token.isEmpty())
                         return failure(u"invalid_request"_s, u"session_token is required"_s);
                     return withDb([&](db::Lease& lease) {
                         // One transaction: the result and the backend's grant land together.
                         lease.exec("BEGIN");
                         const db::Result row =
                             lease.exec("UPDATE kyc_standin.verifications SET "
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
                             return failure(u"invalid_session"_s, u"Unknown or used session"_s,
                                            QHttpServerResponse::StatusCode::NotFound);
                         }
                         if (row.text(0, 1) == u"VERIFIED") {
                             const db::Result grant =
                                 lease.exec("SELECT app_private.grant_identity_verified($1)",
                                            {row.value(0, 0)});
                             if (!grant.ok()) {
                                 lease.exec("ROLLBACK");
                                 return unavailable(grant.message());
                             }
                         }
                         lease.exec("COMMIT");
                         return json({{u"status"_s, row.text(0, 1)}});
                     });
                 });

    const quint16 port =
        server.listen(QHostAddress::LocalHost, parser.value(portOption).toUShort());
    if (port == 0) {
        qCritical("korvantis-kyc-standin: could not listen");
        return 1;
    }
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
