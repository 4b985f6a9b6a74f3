#include "http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool HttpRequest::hasQuery(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return true;
    }
    return false;
}

QString HttpRequest::queryValue(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

QByteArray HttpRequest::bearerOrApiKey() const
{
    const QByteArray authorization = header("authorization").trimmed();
    if (authorization.size() > 7 && authorization.first(7).toLower() == "bearer ")
        return authorization.sliced(7).trimmed();
    return header("apikey").trimmed();
}

HttpResponse HttpResponse::json(int status, const QJsonValue& value)
{
    QByteArray body;
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else // scalars: wrap in an array and strip it, QJsonDocument only holds containers
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).sliced(1);
    return rawJson(status, body);
}

HttpResponse HttpResponse::rawJson(int status, QByteArray body, QByteArray contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"Content-Type", contentType.isEmpty()
                                          ? QByteArray("application/json; charset=utf-8")
                                          : contentType});
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

bool hasNulInUrl(const HttpRequest& request)
{
    const auto nul = [](const QString& s) { return s.contains(QChar(u'\0')); };
    if (std::any_of(request.path.cbegin(), request.path.cend(), nul))
        return true;
    return std::any_of(request.query.cbegin(), request.query.cend(),
                       [&nul](const auto& item) { return nul(item.first) || nul(item.second); });
}

bool jsonHasNulEscape(QByteArrayView json)
{
    qsizetype backslashes = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] == '\\') {
            ++backslashes;
            continue;
        }
        if (backslashes % 2 == 1 && json[i] == 'u' && json.sliced(i).startsWith("u0000"))
            return true;
        backslashes = 0;
    }
    return false;
}

QStringList decodePathSegments(const QByteArray& encodedPath)
{
    QStringList segments;
    for (const QByteArray& part : encodedPath.split('/')) {
        if (!part.isEmpty())
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    }
    return segments;
}

QList<QPair<QString, QString>> decodeQuery(const QByteArray& encodedQuery)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray& part : encodedQuery.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.first(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.sliced(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}
