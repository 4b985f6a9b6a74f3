#pragma once

#include "db.h"
#include "http.h"

#include <optional>

// A write that may end someone's realtime access (a kick, a sign-out; see
// 1250_realtime_access_fence.sql) is answered only after the realtime server has acted on it:
// the service marks its answer with the change's outbox id before committing, and the gateway
// holds the answer until the realtime server has acted on that change
// (RealtimeServer::afterChange).
namespace access_fence {

// Marks the answer with the open transaction's fence, when it has one; call before COMMIT.
void mark(db::Lease& lease, HttpResponse& response);
// Takes the mark off the answer: the outbox id to wait for, or nullopt.
std::optional<qint64> take(HttpResponse& response);

} // namespace access_fence
