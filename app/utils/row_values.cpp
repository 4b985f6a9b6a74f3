/*
 * Turns loosely typed backend values into text, counts, flags and times, answering a default or
 * nothing instead of failing. textValue is the shared step behind the text and time readers, so
 * these agree on how a missing value and a number look. countOf and isTrue judge the variant
 * itself.
 */
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis {

bool isMissing(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

QString textValue(const QVariant& value)
{
    if (isMissing(value))
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // 42.0 gives "42", while 2.5 and numbers from 1e15 up keep QVariant's own text form; the
        // bound also keeps the qint64 cast in range.
        if (std::floor(number) == number && std::abs(number) < 1e15)
            return QString::number(qint64(number));
    }
    return value.toString();
}

QString textOf(const QVariantMap& row, const QString& key)
{
    return textValue(row.value(key));
}

QVariant textOrNull(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    return isMissing(value) ? QVariant::fromValue(nullptr) : QVariant(textValue(value));
}

qint64 countOf(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? qint64(number) : 0;
}

bool isTrue(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<QDateTime> timeOf(const QVariant& value)
{
    const QString text = textValue(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QVariantList> rowsOf(const QJsonValue& data)
{
    if (!data.isArray())
        return std::nullopt;
    QVariantList rows;
    for (const QJsonValue& row : data.toArray()) {
        // One entry that is not an object rejects the whole list, so no caller works on part of an
        // answer.
        if (!row.isObject())
            return std::nullopt;
        rows.append(row.toObject().toVariantMap());
    }
    return rows;
}

} // namespace korvantis
