#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Lenient readers of backend rows (string-keyed maps with the backend's column names): a column
// may be absent, JSON null, or of another type than expected, and none of that is an error.
namespace korvantis {

// Absent and JSON null both count as missing.
bool isMissing(const QVariant& value);
// A value as text: strings as they are, whole numbers without a fraction, flags as
// "true"/"false", nothing as "".
QString textValue(const QVariant& value);
// The column as text ("" when missing).
QString textOf(const QVariantMap& row, const QString& key);
// The column as text, or null (JS null in QML) when missing.
QVariant textOrNull(const QVariantMap& row, const QString& key);
// A count as the backend sends it (integer, real or numeric text), 0 when missing.
qint64 countOf(const QVariant& value);
// Only a real true flag counts.
bool isTrue(const QVariant& value);
// An ISO-8601 time with or without milliseconds; none when missing or unreadable.
std::optional<QDateTime> timeOf(const QVariant& value);

// The rows of a list answer as string-keyed maps (fresh copies); none when the answer is not a
// list of objects.
std::optional<QVariantList> rowsOf(const QJsonValue& data);

} // namespace korvantis
