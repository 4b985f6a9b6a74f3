/*
 * Calls a named server function by POST through Client::send(). The type of the JSON value passed
 * in decides how the body is encoded and labelled. An HTTP success returns the raw body for the
 * caller to interpret, while other outcomes become an Error.
 */
#include "supabase/functions.h"

#include "logging.h"
#include "reply_error.h"
#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace supabase {

// Undefined marks a body that does not parse, including an empty one, so it differs from a parsed
// answer. The parse runs again on each call.
QJsonValue FunctionResponse::json() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

Functions::Functions(Client* client) : QObject(client), m_client(client) {}

QCoro::Task<Result<FunctionResponse>> Functions::invoke(const QString& name, const QJsonValue& body,
                                                        QList<RawHeader> extraHeaders)
{
    HttpRequest request;
    request.method = "POST";
    request.url = m_client->serviceUrl(u"functions"_s);
    request.url.setPath(request.url.path() + u'/' + name);
    request.headers = std::move(extraHeaders);
    // The content type is appended after the caller's headers, and Client::send() sets them in
    // order, so this one replaces a caller's Content-Type. A null value sends an empty body and
    // adds no content type.
    if (body.isString()) {
        request.headers.append(RawHeader("Content-Type", "text/plain"));
        request.body = body.toString().toUtf8();
    } else if (body.isObject() || body.isArray()) {
        request.headers.append(RawHeader("Content-Type", "application/json"));
        request.body = body.isObject()
                           ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (reply.status == 0) {
        qCInfo(lcFunctions).noquote() << name << "unreachable:" << reply.transportError;
        co_return transportError(reply);
    }
    FunctionResponse response{reply.status, reply.body, reply.header("Content-Type")};
    if (!reply.isSuccess()) {
        Error error = Error::fromHttp(reply.status, reply.body);
        const QJsonValue json = response.json();
        // Replaces the details picked by fromHttp() with the whole answer, because a function may
        // shape its errors freely. Text that is not JSON is kept as a string.
        error.details = json.isUndefined() ? QJsonValue(QString::fromUtf8(reply.body)) : json;
        // The relay in front of the function sets this header when the failure is its own, so the
        // prefix separates that from an error raised by the function.
        if (reply.header("x-relay-error") == "true")
            error.message = u"Relay error: "_s + error.message;
        qCInfo(lcFunctions).noquote() << name << "failed:" << error.toString();
        co_return error;
    }
    co_return response;
}

} // namespace supabase
