#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Transport-neutral request and response used by every service handler.
struct HttpRequest
{
    QByteArray method; // upper case: GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS
    QStringList path;  // percent-decoded segments after the service root
    QList<QPair<QString, QString>> query;  // percent-decoded, in order of appearance
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    bool hasQuery(const QString& key) const;
    QString queryValue(const QString& key) const; // first occurrence
    // The bearer token of Authorization, else the apikey header; empty when neither.
    QByteArray bearerOrApiKey() const;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse json(int status, const QJsonValue& value);
    static HttpResponse rawJson(int status, QByteArray body, QByteArray contentType = {});
    static HttpResponse empty(int status);
    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// True when the decoded path or query holds a NUL, which no text parameter may carry.
bool hasNulInUrl(const HttpRequest& request);
// True when JSON text holds a \u0000 escape (outside an escaped backslash).
bool jsonHasNulEscape(QByteArrayView json);

// Splits a raw (still percent-encoded) path into decoded segments; empty segments dropped.
QStringList decodePathSegments(const QByteArray& encodedPath);
// Splits a raw query string into decoded key/value pairs.
QList<QPair<QString, QString>> decodeQuery(const QByteArray& encodedQuery);
