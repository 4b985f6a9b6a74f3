/*
 * Answers calls to a fixed set of function names. handle() checks the token, then that the session
 * is still active, then the name and the JSON body; one function issues a code through AuthService
 * and the others end in record(), which stores the call as a row and trims the table.
 * approveHook() stands apart and runs a database function directly, with no token check of its
 * own. Failures share one JSON shape with a code and a message.
 */
#include "functions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

HttpResponse functionError(int status, const QString& code, const QString& message)
{
    return HttpResponse::json(status, QJsonObject{{u"code"_s, code}, {u"message"_s, message}});
}

// A recorded payload stays small: long texts are cut, and a payload still too large is
// replaced by a note of its size.
constexpr qsizetype kMaxRecordBytes = 64 * 1024;
constexpr qsizetype kMaxRecordedText = 1000;

// Rebuilds the value recursively, cutting strings at any depth: 1500 characters become the first
// 1000 plus an ellipsis. Object keys, numbers, booleans and null stay as they are.
QJsonValue shortened(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return text.size() <= kMaxRecordedText ? value
                                               : QJsonValue(text.left(kMaxRecordedText) + u'…');
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const auto& item : value.toArray())
            out.append(shortened(item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), shortened(it.value()));
        return out;
    }
    return value;
}

// Tries three forms in turn: the payload as it is, the payload with its strings shortened, and a
// note of its size. One text of 100000 characters fits after the second step, while an array of
// 100000 numbers is not helped by shortening and ends as the note.
QByteArray recordedPayload(const QJsonObject& payload)
{
    QByteArray json = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    if (json.size() <= kMaxRecordBytes)
        return json;
    // Taken before shortening, so the note reports the size of the full compact JSON.
    const qsizetype original = json.size();
    json = QJsonDocument(shortened(payload).toObject()).toJson(QJsonDocument::Compact);
    if (json.size() <= kMaxRecordBytes)
        return json;
    return QJsonDocument(QJsonObject{{u"truncated"_s, true}, {u"bytes"_s, original}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

FunctionsService::FunctionsService(const Config& config, db::Pool& pool, AuthService& auth)
    : m_config(config), m_pool(pool), m_auth(auth)
{
}

HttpResponse FunctionsService::handle(const HttpRequest& request)
{
    QString reason;
    const auto caller = authenticate(request, m_config.jwtSecret, &reason);
    if (!caller)
        return functionError(401, u"UNAUTHORIZED_INVALID_JWT"_s, u"Invalid JWT"_s);
    {
        // The lease lives only in this block, so its connection is back in the pool before
        // record() borrows one of its own.
        auto lease = m_pool.acquire(&reason);
        const auto active = lease ? sessionIsActive(*lease, *caller) : std::nullopt;
        // No value means the check could not be made, through a missing connection or a failed
        // lookup, and is kept apart from a session known to have ended.
        if (!active)
            return functionError(503, u"UNAVAILABLE"_s, u"Database unavailable"_s);
        if (!*active)
            return functionError(401, u"UNAUTHORIZED_INVALID_JWT"_s, u"The session has ended"_s);
    }
    static const QStringList known{u"send-desktop-otp"_s, u"send-launcher-auth-notification"_s,
                                   u"push-notification"_s, u"send-mini-chat-notification"_s};
    const QString name = request.path.value(0);
    // Exactly one segment is accepted; with an empty path, value(0) gives an empty name, which is
    // not in the list.
    if (request.path.size() != 1 || !known.contains(name))
        return functionError(404, u"NOT_FOUND"_s, u"Requested function was not found"_s);

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return functionError(400, u"BAD_REQUEST"_s, u"The body must be a JSON object"_s);
    const QJsonObject body = doc.object();

    if (name == u"send-desktop-otp"_s) {
        // A missing or non-string email becomes an empty string here and is passed on to
        // issueCode().
        const QString email = body.value(u"email"_s).toString().trimmed();
        if (auto error = m_auth.issueCode(request, email, true))
            return *error;
        return HttpResponse::json(200, QJsonObject{{u"success"_s, true}});
    }
    if (name == u"send-launcher-auth-notification"_s &&
        body.value(u"username"_s).toString().trimmed().isEmpty())
        return functionError(400, u"BAD_REQUEST"_s, u"username is required"_s);
    return record(name, body, *caller);
}

// Inserts the call, then deletes from the first row beyond the kept number downwards. With 1000
// kept and ids 1 to 1003, the offset skips 1003 to 4 and lands on 3, so ids up to 3 go. With 1000
// rows or fewer the subquery is NULL and nothing is deleted.
HttpResponse FunctionsService::record(const QString& name, const QJsonObject& payload,
                                      const Caller& caller)
{
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return functionError(503, u"UNAVAILABLE"_s, u"Database unavailable"_s);
    // A token without a subject is stored with a NULL caller_sub rather than an empty text.
    const QString sub = caller.claims.value(u"sub"_s).toString();
    const db::Result result =
        lease->exec("INSERT INTO local_backend.function_calls (function_name, payload, "
                    "caller_role, caller_sub) "
                    "VALUES ($1, $2::jsonb, $3, $4)",
                    {name.toUtf8(), recordedPayload(payload), caller.role.toUtf8(),
                     sub.isEmpty() ? db::Param() : db::Param(sub.toUtf8())});
    if (!result.ok())
        return functionError(500, u"INTERNAL"_s, u"Cannot record the call"_s);
    // Only the latest calls are kept.
    lease->exec("DELETE FROM local_backend.function_calls WHERE id <= (SELECT id FROM "
                "local_backend.function_calls ORDER BY id DESC OFFSET $1 LIMIT 1)",
                {QByteArray::number(m_config.functionCallsKept)});
    // The call is already stored at this point, so the outcome of the trimming does not change the
    // answer.
    return HttpResponse::json(200, QJsonObject{});
}

HttpResponse FunctionsService::approveHook(const QJsonValue& nonce, const QString& username)
{
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return functionError(503, u"UNAVAILABLE"_s, u"Database unavailable"_s);
    const db::Result result = lease->exec(
        "SELECT public.local_approve_launcher_request($1, $2)",
        {nonce.isString() ? db::Param(nonce.toString().toUtf8()) : db::Param(), username.toUtf8()});
    // An error raised by the database function reaches the caller as a 400 with its SQLSTATE and
    // message.
    if (!result.ok())
        return functionError(400, result.sqlState(), result.message());
    return HttpResponse::json(200, QJsonObject{{u"profile_id"_s, result.text(0, 0)}});
}
