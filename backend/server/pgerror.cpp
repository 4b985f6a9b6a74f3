#include "pgerror.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

int statusFor(const QString& state, const QString& role)
{
    if (state == u"42501"_s)
        return role == u"anon"_s ? 401 : 403;
    if (state == u"23503"_s || state == u"23505"_s)
        return 409;
    if (state == u"42883"_s || state == u"42P01"_s)
        return 404;
    if (state == u"25006"_s)
        return 405;
    if (state == u"P0001"_s)
        return 400;
    // A procedure's "no such row" (no_data_found) names a missing thing, not a server fault.
    if (state == u"P0002"_s)
        return 404;
    if (state.startsWith(u"08"_s) || state.startsWith(u"53"_s))
        return 503;
    if (state.startsWith(u"28"_s) || state.startsWith(u"0L"_s) || state.startsWith(u"0P"_s))
        return 403;
    if (state.startsWith(u"54"_s))
        return 413;
    static const QStringList serverClasses{u"09"_s, u"25"_s, u"2D"_s, u"38"_s, u"39"_s,
                                           u"3B"_s, u"40"_s, u"55"_s, u"57"_s, u"58"_s,
                                           u"F0"_s, u"HV"_s, u"P0"_s, u"XX"_s};
    if (serverClasses.contains(state.left(2)))
        return 500;
    return 400;
}

QJsonValue orNull(const QString& s)
{
    return s.isEmpty() ? QJsonValue() : QJsonValue(s);
}

} // namespace

HttpResponse pgErrorResponse(const db::Result& result, const QString& role)
{
    return HttpResponse::json(statusFor(result.sqlState(), role),
                              QJsonObject{{u"code"_s, result.sqlState()},
                                          {u"message"_s, result.message()},
                                          {u"details"_s, orNull(result.detail())},
                                          {u"hint"_s, orNull(result.hint())}});
}
