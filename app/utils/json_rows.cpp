/*
 * Converts a JSON array of objects to variant maps, all or nothing.
 */
#include "utils/json_rows.h"

#include <QJsonArray>
#include <QJsonObject>

namespace korvantis {

std::optional<QVariantList> rowsOf(const QJsonValue& data)
{
    if (!data.isArray())
        return std::nullopt;
    QVariantList rows;
    for (const QJsonValue& row : data.toArray()) {
        // One element that is not an object, null included, discards the rows already converted;
        // an empty array gives an empty list.
        if (!row.isObject())
            return std::nullopt;
        rows.append(row.toObject().toVariantMap());
    }
    return rows;
}

} // namespace korvantis
