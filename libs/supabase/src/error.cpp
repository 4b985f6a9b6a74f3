/*
 * Builds the library's Error values from HTTP replies, transport failures and local checks.
 * fromHttp() collects message, code, details and hint from the differing JSON shapes of the
 * services, then lets kindFor() choose the category. replyError() is the entry point for a raw
 * reply: status 0 goes to transportError(), anything else to fromHttp().
 */
#include "supabase/error.h"

#include "reply_error.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace supabase {

namespace {

// The order of the keys is the order of preference. Empty strings and values that are not strings
// are passed over, so a later key can still supply the text.
QString firstText(const QJsonObject& object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

} // namespace

// Database codes are tested before the status because they are more precise: 23505 is a unique
// violation and 42501 a lack of privilege, whatever status carries them. The specific 4xx tests
// must precede the general range, which turns 422 into Validation. Anything left over, 500 for
// example, is Server.
ErrorKind Error::kindFor(int status, const QString& code)
{
    if (code == "23505"_L1)
        return ErrorKind::Conflict;
    if (code == "42501"_L1)
        return ErrorKind::Unauthorized;
    if (status == 0)
        return ErrorKind::Network;
    if (status == 401 || status == 403)
        return ErrorKind::Unauthorized;
    if (status == 404)
        return ErrorKind::NotFound;
    if (status == 408)
        return ErrorKind::Timeout;
    if (status == 409)
        return ErrorKind::Conflict;
    if (status == 429)
        return ErrorKind::RateLimited;
    if (status >= 400 && status < 500)
        return ErrorKind::Validation;
    return ErrorKind::Server;
}

Error Error::fromHttp(int status, const QByteArray& body)
{
    Error error;
    error.status = status;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        error.message =
            firstText(object, {"msg"_L1, "message"_L1, "error_description"_L1, "error"_L1});
        error.code = firstText(object, {"error_code"_L1, "code"_L1});
        // With both "error" and "error_description" present, the description is the message and
        // "error" serves as the code. If "error" already became the message, it is not repeated as
        // the code.
        if (error.code.isEmpty() && error.message != object.value("error"_L1).toString())
            error.code = object.value("error"_L1).toString();
        error.details = object.value("details"_L1);
        // An absent field is stored as null, matching what make() sets.
        if (error.details.isUndefined())
            error.details = QJsonValue::Null;
        error.hint = object.value("hint"_L1).toString();
    } else if (!body.isEmpty()) {
        // Bodies that are not JSON objects, such as a proxy's HTML page, are cut to 512 bytes to
        // keep messages short.
        error.message = QString::fromUtf8(body.left(512)).trimmed();
    }
    // Storage may report its own status beside the HTTP one (400 carrying "409").
    const int reported = document.object().value("statusCode"_L1).toVariant().toInt();
    // The reported status affects the kind alone; error.status keeps the HTTP one. A 400 carrying
    // "409" thus becomes a Conflict with status 400. A missing value reads as 0 and is ignored.
    const int classifyAs = reported >= 400 && reported < 600 ? reported : status;
    if (error.message.isEmpty())
        error.message = u"HTTP status %1"_s.arg(status);
    error.kind = kindFor(classifyAs, error.code);
    return error;
}

Error Error::make(ErrorKind kind, QString message, int status, QString code)
{
    Error error;
    error.kind = kind;
    error.status = status;
    error.code = std::move(code);
    error.message = std::move(message);
    error.details = QJsonValue::Null;
    return error;
}

// Gives "409 23505: message", or "409: message" when there is no code.
QString Error::toString() const
{
    QString text = QString::number(status);
    if (!code.isEmpty())
        text += u' ' + code;
    return text + u": "_s + message;
}

// Meant for replies with status 0; the timedOut flag decides between Timeout and Network.
Error transportError(const HttpReply& reply)
{
    if (reply.timedOut)
        return Error::make(ErrorKind::Timeout, u"The request timed out"_s);
    return Error::make(ErrorKind::Network, reply.transportError);
}

Error replyError(const HttpReply& reply)
{
    return reply.status == 0 ? transportError(reply) : Error::fromHttp(reply.status, reply.body);
}

} // namespace supabase
