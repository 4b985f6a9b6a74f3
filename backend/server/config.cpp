/*
 * Turns a request's bearer token or apikey into a Caller: the token must be present, pass HS256
 * verification and carry one of three roles, and the first step that fails ends the call with
 * nullopt.
 */
#include "config.h"

#include "http.h"
#include "jwt.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

QByteArray Caller::claimsJson() const
{
    return QJsonDocument(claims).toJson(QJsonDocument::Compact);
}

std::optional<Caller> authenticate(const HttpRequest& request, const QByteArray& secret,
                                   QString* error)
{
    const QByteArray token = request.bearerOrApiKey();
    if (token.isEmpty()) {
        *error = u"No API key found in request"_s;
        return std::nullopt;
    }
    const auto claims = jwt::verifyHs256(token, secret, error);
    if (!claims)
        return std::nullopt;
    // A missing or non-string role counts as anon; a string outside the three below is refused.
    const QString role = claims->value(u"role"_s).toString(u"anon"_s);
    if (role != u"anon"_s && role != u"authenticated"_s && role != u"service_role"_s) {
        *error = u"JWT role is not allowed"_s;
        return std::nullopt;
    }
    return Caller{role, *claims};
}
