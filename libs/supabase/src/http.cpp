/*
 * Finds a header regardless of case; the first match wins, and none gives an empty value.
 */
#include "supabase/http.h"

namespace supabase {

QByteArray findHeader(const QList<RawHeader>& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace supabase
