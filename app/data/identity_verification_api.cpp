/*
 * Talks to the identity verification service over HTTP and turns its JSON answers into small value
 * types. The three request functions build a request, add the session's bearer token when there is
 * one, and hand it to a shared exchange helper that yields a status, a body or an error text. The
 * readers are separate, synchronous steps: a caller creates a session, takes the token from a
 * successful answer or reads the refusal from a failed one, and passes the token on to start the
 * checks. Nothing is kept between calls; the token is looked up again for each request.
 */
#include "data/identity_verification_api.h"

#include "data/saved_account_lookup.h"
#include "platform/app_config.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <supabase/auth.h>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis::identity_api {

namespace {

QString accessToken(const ServicesContext& services)
{
    supabase::Client* client = services.backend();
    return client ? client->auth().accessToken() : QString();
}

// Joins base and path with exactly one slash, given that path starts with one: a base of "b//" and
// the path "/p" give "b/p".
QUrl endpoint(const QString& base, const QString& path)
{
    QString root = base.trimmed();
    while (root.endsWith(u'/'))
        root.chop(1);
    return QUrl(root + path);
}

// A POST of `body` when `post`, else a GET.
QCoro::Task<Answer> exchange(QNetworkRequest request, bool post, QByteArray body,
                             std::chrono::milliseconds timeout)
{
    QNetworkAccessManager network;
    // The unique_ptr below owns the reply, so the manager must not delete it as well. The reply is
    // declared after the manager and is therefore destroyed before it.
    network.setAutoDeleteReplies(false);
    // A zero timeout leaves the request's transfer timeout unset, which is how callers ask for no
    // limit.
    if (timeout.count() > 0)
        request.setTransferTimeout(int(timeout.count()));
    std::unique_ptr<QNetworkReply> reply(post ? network.post(request, body) : network.get(request));
    co_await reply.get();
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means no HTTP response arrived. Answer.status then stays 0, and the
    // network error text is the only content.
    if (!status.isValid()) {
        answer.error = reply->errorString();
        co_return answer;
    }
    answer.status = status.toInt();
    QJsonParseError parseError;
    // The body is parsed for every HTTP status, so a refusal such as 400 with a JSON object still
    // reaches the caller with an empty error. Arrays, empty bodies and malformed text all end in
    // the error branch, with the status kept.
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (document.isObject())
        answer.body = document.object();
    else
        answer.error = u"the answer is not a JSON object"_s;
    co_return answer;
}

void authorize(QNetworkRequest& request, const ServicesContext& services)
{
    const QString token = accessToken(services);
    // Without a token the header is left out altogether, and the request is still sent.
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
}

// A JSON value as its compact text ("\"a\"" for a string).
QByteArray jsonText(const QJsonValue& value)
{
    // QJsonDocument holds only an object or an array at its top level, so the value is wrapped in
    // an array and the brackets are cut off again. The string a becomes ["a"], mid(1) leaves "a"],
    // and chopped(1) leaves "a" with its quotes and any escapes intact.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QByteArray jsonString(const QString& text)
{
    return jsonText(QJsonValue(text));
}

// Reads a field as text whatever its JSON type. Missing and null both give an empty string, a
// string is returned without quotes, and other values become compact JSON, so the number 5 gives
// "5" and true gives "true".
QString textOf(const QJsonObject& body, const QString& key)
{
    const QJsonValue value = body.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    return QString::fromUtf8(jsonText(value));
}

} // namespace

bool hasSession(const ServicesContext& services)
{
    return !accessToken(services).isEmpty();
}

Status readStatus(const QJsonObject& body)
{
    Status status;
    // An empty or absent status keeps the default NOT_STARTED from the struct.
    const QString state = textOf(body, u"status"_s);
    if (!state.isEmpty())
        status.state = state;
    status.underReview = body.value(u"is_under_review"_s).toBool(false);
    const QString reason = textOf(body, u"failure_reason_display"_s);
    // The text alone cannot tell null from an empty string, so the field is checked again. A null
    // or absent field leaves the reason unset, while "" sets it to an empty text.
    if (body.contains(u"failure_reason_display"_s) &&
        !body.value(u"failure_reason_display"_s).isNull())
        status.failureReason = reason;
    // Either sign is enough: the state VERIFIED, compared with exact case, or a flag that is JSON
    // true. A flag sent as the string "true" counts as false.
    status.verified = state == u"VERIFIED" || body.value(u"is_identity_verified"_s).toBool(false);
    return status;
}

std::optional<QString> sessionToken(const Answer& answer)
{
    if (answer.status != 200 || !answer.body)
        return std::nullopt;
    const QString token = textOf(*answer.body, u"session_token"_s);
    return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
}

// The known error codes are tested first and map to fixed kinds, two of them with no message. Any
// other body becomes "failed", with the most specific text that can be built from it.
SessionRefusal readRefusal(const QJsonObject& body)
{
    const QString error = textOf(body, u"error"_s);
    if (error == u"already_verified")
        return {u"already_verified"_s, {}};
    if (error == u"verification_already_active")
        return {u"already_active"_s, {}};
    if (error == u"kyc_schema_not_ready" || error == u"kyc_service_permissions_invalid")
        return {u"unavailable"_s,
                u"Verification is temporarily unavailable. Please try again later."_s};
    const QString detail = textOf(body, u"detail"_s);
    QString didit = textOf(body, u"didit_status"_s);
    if (didit.isEmpty())
        didit = textOf(body, u"status"_s);
    // Detail wins over the status text. With error "e" and detail "d" the message is "e: d"; with
    // no error, no detail and status "S" it is "Could not start verification (Didit status: S)".
    const QString code = error.isEmpty() ? u"Could not start verification"_s : error;
    if (!detail.isEmpty())
        return {u"failed"_s, code + u": "_s + detail};
    if (!didit.isEmpty())
        return {u"failed"_s, code + u" (Didit status: "_s + didit + u")"_s};
    return {u"failed"_s, code};
}

// The parameters are taken by value because the coroutine outlives the call expression; references
// could dangle while the request is pending.
QCoro::Task<Answer> createSession(ServicesContext services, SessionRequest request)
{
    QNetworkRequest http(
        endpoint(services.setting(settings::KycApiBaseUrl), u"/api/kyc/create-session"_s));
    http.setRawHeader("content-type", "application/json");
    authorize(http, services);
    // Keys in the order the API documents them (QJsonObject would sort them).
    const QByteArray body = "{\"creator_id\":" + jsonString(request.creatorId) +
                            ",\"installation_id\":" + jsonString(request.installationId) +
                            ",\"country_code\":" + jsonString(request.countryCode) +
                            ",\"currency_code\":" + jsonString(request.currencyCode) +
                            ",\"country\":" + jsonString(request.country) +
                            ",\"is_adult\":" + (request.isAdult ? "true" : "false") + "}";
    const std::chrono::milliseconds noTimeout{0};
    co_return co_await exchange(http, true, body, noTimeout);
}

QCoro::Task<Answer> status(ServicesContext services, QString creatorId, QString installationId,
                           std::chrono::milliseconds timeout)
{
    QNetworkRequest http(endpoint(services.setting(settings::KycApiBaseUrl), u"/api/kyc/status"_s));
    // A GET has no body here, so the two ids travel as headers.
    http.setRawHeader("x-creator-id", creatorId.toUtf8());
    http.setRawHeader("x-installation-id", installationId.toUtf8());
    authorize(http, services);
    co_return co_await exchange(http, false, QByteArray(), timeout);
}

QCoro::Task<std::optional<QString>> startVerification(ServicesContext services,
                                                      QString sessionToken)
{
    const QString sdk = services.setting(settings::KycSdkUrl);
    // A blank setting ends the call before any request is made. The returned text is the failure;
    // an empty optional at the end means success.
    if (sdk.trimmed().isEmpty())
        co_return std::optional<QString>(u"the identity SDK is not available on this host"_s);
    QNetworkRequest http(endpoint(sdk, u"/sdk/v1/verify"_s));
    http.setRawHeader("content-type", "application/json");
    // The checks step verifies the session's own creator only, as the service's other calls do.
    authorize(http, services);
    // Built before the await: gcc 12 cannot keep an initializer list across a suspension.
    QJsonObject payload;
    payload.insert(u"session_token"_s, sessionToken);
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    const std::chrono::milliseconds noTimeout{0};
    const Answer answer = co_await exchange(http, true, body, noTimeout);
    // This also catches an HTTP 200 whose body is not a JSON object, since exchange sets the error
    // for it. Only a 200 with an object body counts as started and finished.
    if (!answer.error.isEmpty())
        co_return std::optional<QString>(answer.error);
    if (answer.status != 200)
        co_return std::optional<QString>(u"the identity SDK refused the session (HTTP "_s +
                                         QString::number(answer.status) + u")"_s);
    co_return std::optional<QString>();
}

} // namespace korvantis::identity_api
