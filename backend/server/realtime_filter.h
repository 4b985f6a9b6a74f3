#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace realtime {

// A postgres_changes binding filter, written "column=op.value" (or "column=in.(a,"b,c")").
struct RowFilter
{
    enum class Op { Eq, Neq, Lt, Lte, Gt, Gte, In };
    QString column;
    Op op = Op::Eq;
    QStringList values; // exactly one, except for In
};

std::optional<RowFilter> parseRowFilter(const QString& text, QString* error);

// columnType is the column's PostgreSQL type name (pg_type.typname, e.g. "int4", "timestamptz")
// and decides how the row value and the filter text compare. Like SQL, a null or missing value
// matches nothing.
bool rowMatches(const RowFilter& filter, const QJsonObject& row, const QString& columnType);

} // namespace realtime
