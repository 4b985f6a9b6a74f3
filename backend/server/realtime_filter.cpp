#include "realtime_filter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace realtime {

namespace {

std::optional<RowFilter::Op> opFromName(QStringView name)
{
    static const std::pair<QLatin1StringView, RowFilter::Op> ops[] = {
        {"eq"_L1, RowFilter::Op::Eq}, {"neq"_L1, RowFilter::Op::Neq},
        {"lt"_L1, RowFilter::Op::Lt}, {"lte"_L1, RowFilter::Op::Lte},
        {"gt"_L1, RowFilter::Op::Gt}, {"gte"_L1, RowFilter::Op::Gte},
        {"in"_L1, RowFilter::Op::In},
    };
    for (const auto& [opName, op] : ops) {
        if (name == opName)
            return op;
    }
    return std::nullopt;
}

// The list inside "in.(...)" follows PostgreSQL array literal quoting: elements are separated
// by commas, double quotes protect commas and blanks, and a backslash escapes the next character.
std::optional<QStringList> parseList(QStringView text, QString* error)
{
    if (text.size() < 2 || !text.startsWith(u'(') || !text.endsWith(u')')) {
        *error = u"the in filter value must be wrapped in parentheses"_s;
        return std::nullopt;
    }
    const QStringView inner = text.sliced(1, text.size() - 2);
    QStringList values;
    if (inner.trimmed().isEmpty())
        return values;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == u'\\') {
            if (++i == inner.size()) {
                *error = u"the in filter list ends with a lone backslash"_s;
                return std::nullopt;
            }
            current += inner[i];
        } else if (c == u'"') {
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == u',' && !quoted) {
            values.append(wasQuoted ? current : current.trimmed());
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    if (quoted) {
        *error = u"the in filter list has an unterminated quote"_s;
        return std::nullopt;
    }
    values.append(wasQuoted ? current : current.trimmed());
    return values;
}

bool isIntegerType(const QString& type)
{
    return type == "int2"_L1 || type == "int4"_L1 || type == "int8"_L1 || type == "oid"_L1;
}

bool isTimeType(const QString& type)
{
    return type == "timestamptz"_L1 || type == "timestamp"_L1 || type == "date"_L1;
}

template <typename T> int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::optional<bool> parseBool(const QString& text)
{
    const QString lower = text.trimmed().toLower();
    if (lower == "true"_L1 || lower == "t"_L1 || lower == "yes"_L1 || lower == "on"_L1 ||
        lower == "1"_L1)
        return true;
    if (lower == "false"_L1 || lower == "f"_L1 || lower == "no"_L1 || lower == "off"_L1 ||
        lower == "0"_L1)
        return false;
    return std::nullopt;
}

// Accepts ISO-8601 with "T" or a blank, with or without an offset (no offset means UTC, as in
// the database).
QDateTime parseTime(QString text)
{
    text = text.trimmed();
    if (text.size() > 10 && text[10] == u' ')
        text[10] = u'T';
    // PostgreSQL writes short offsets such as "+00"; ISO parsing needs "+00:00".
    if (text.size() > 3 && (text[text.size() - 3] == u'+' || text[text.size() - 3] == u'-') &&
        text.lastIndexOf(u'T') > 0)
        text += ":00"_L1;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return time;
}

// Three-way comparison of a row value with a filter literal; nullopt when they cannot compare.
std::optional<int> compareValue(const QJsonValue& value, const QString& literal,
                                const QString& type)
{
    bool ok = false;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Bool: {
        const std::optional<bool> other = parseBool(literal);
        if (!other)
            return std::nullopt;
        return order(value.toBool(), *other);
    }
    case QJsonValue::Double:
        if (isIntegerType(type)) {
            const qint64 other = literal.trimmed().toLongLong(&ok);
            return ok ? std::optional<int>(order(value.toInteger(), other)) : std::nullopt;
        } else {
            const double other = literal.trimmed().toDouble(&ok);
            return ok ? std::optional<int>(order(value.toDouble(), other)) : std::nullopt;
        }
    case QJsonValue::String:
        if (isTimeType(type)) {
            const QDateTime mine = parseTime(value.toString());
            const QDateTime other = parseTime(literal);
            if (mine.isValid() && other.isValid())
                return order(mine, other);
        }
        if (type == "uuid"_L1)
            return order(value.toString().compare(literal, Qt::CaseInsensitive), 0);
        return order(value.toString().compare(literal), 0);
    case QJsonValue::Array:
    case QJsonValue::Object: {
        const QJsonDocument document =
            value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
        return order(text.compare(literal), 0);
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<RowFilter> parseRowFilter(const QString& text, QString* error)
{
    const qsizetype equals = text.indexOf(u'=');
    const qsizetype dot = text.indexOf(u'.', equals + 1);
    if (equals <= 0 || dot < 0) {
        *error = u"filter \"%1\" is not of the form column=op.value"_s.arg(text);
        return std::nullopt;
    }
    RowFilter filter;
    filter.column = text.first(equals).trimmed();
    const QStringView opName = QStringView(text).sliced(equals + 1, dot - equals - 1);
    const std::optional<RowFilter::Op> op = opFromName(opName);
    if (!op) {
        *error = u"filter operator \"%1\" is not supported"_s.arg(opName);
        return std::nullopt;
    }
    filter.op = *op;
    const QStringView value = QStringView(text).sliced(dot + 1);
    if (filter.op == RowFilter::Op::In) {
        std::optional<QStringList> values = parseList(value, error);
        if (!values)
            return std::nullopt;
        filter.values = std::move(*values);
    } else {
        filter.values = QStringList{value.toString()};
    }
    return filter;
}

bool rowMatches(const RowFilter& filter, const QJsonObject& row, const QString& columnType)
{
    const QJsonValue value = row.value(filter.column);
    if (filter.op == RowFilter::Op::In) {
        return std::any_of(filter.values.cbegin(), filter.values.cend(), [&](const QString& v) {
            return compareValue(value, v, columnType) == 0;
        });
    }
    const std::optional<int> c = compareValue(value, filter.values.constFirst(), columnType);
    if (!c)
        return false;
    switch (filter.op) {
    case RowFilter::Op::Eq:
        return *c == 0;
    case RowFilter::Op::Neq:
        return *c != 0;
    case RowFilter::Op::Lt:
        return *c < 0;
    case RowFilter::Op::Lte:
        return *c <= 0;
    case RowFilter::Op::Gt:
        return *c > 0;
    case RowFilter::Op::Gte:
        return *c >= 0;
    case RowFilter::Op::In:
        break;
    }
    return false;
}

} // namespace realtime
