/*
 * Narrows a supabase answer to the shape a repository promises, passing an existing error through
 * unchanged and turning data of the wrong shape into a Server error, so that a malformed answer is
 * not mistaken for an empty one.
 */
#include "data/backend_results.h"

#include "utils/row_values.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

supabase::Error noBackendError()
{
    return supabase::Error::make(supabase::ErrorKind::Network, u"No backend client"_s);
}

supabase::Result<QVariantList> rowsFrom(const supabase::Result<supabase::Response>& answer)
{
    if (!answer.ok())
        return answer.error();
    if (std::optional<QVariantList> rows = rowsOf(answer.value().data))
        return std::move(*rows);
    return supabase::Error::make(supabase::ErrorKind::Server, u"unexpected answer"_s);
}

supabase::Result<int> rowCountOf(const supabase::Result<supabase::Response>& answer)
{
    // Counts the rows actually listed in the answer, so it inherits the shape check of rowsFrom.
    const auto rows = rowsFrom(answer);
    if (!rows.ok())
        return rows.error();
    return int(rows.value().size());
}

supabase::Result<std::optional<QVariantMap>>
singleRowFrom(const supabase::Result<supabase::Response>& answer)
{
    if (!answer.ok())
        return answer.error();
    const QJsonValue data = answer.value().data;
    if (data.isObject())
        return std::optional<QVariantMap>(data.toObject().toVariantMap());
    // No row is a success holding an empty optional; callers must test both the result and the
    // optional.
    if (data.isNull() || data.isUndefined())
        return std::optional<QVariantMap>();
    return supabase::Error::make(supabase::ErrorKind::Server, u"unexpected answer"_s);
}

} // namespace korvantis
