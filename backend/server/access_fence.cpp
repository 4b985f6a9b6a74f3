/*
 * Carries the open transaction's fence setting to the response as an internal header and strips it
 * off again afterwards.
 */
#include "access_fence.h"

#include <algorithm>

namespace access_fence {

namespace {

const QByteArray kHeader = "X-Realtime-Fence";

} // namespace

void mark(db::Lease& lease, HttpResponse& response)
{
    // With true as second argument, an unset setting reads as NULL instead of failing.
    const db::Result fence = lease.exec("SELECT current_setting('local_realtime.fence', true)");
    if (fence.ok() && !fence.value(0, 0).isEmpty())
        response.withHeader(kHeader, fence.value(0, 0));
}

std::optional<qint64> take(HttpResponse& response)
{
    std::optional<qint64> id;
    // Backwards, so removals do not shift unvisited entries.
    for (qsizetype i = response.headers.size() - 1; i >= 0; --i) {
        if (response.headers.at(i).first.compare(kHeader, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qint64 value = response.headers.at(i).second.toLongLong(&ok);
        // The largest id wins: marks 7 and 12 give 12.
        if (ok)
            id = std::max(id.value_or(value), value);
        response.headers.removeAt(i);
    }
    return id;
}

} // namespace access_fence
