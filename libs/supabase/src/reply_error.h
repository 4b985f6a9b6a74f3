#pragma once

#include "supabase/error.h"
#include "supabase/http.h"

namespace supabase {

// What a reply that brought no status says: a timeout or the transport's failure.
Error transportError(const HttpReply& reply);
// What a failed reply says: its status and body, or its transport failure when none came.
Error replyError(const HttpReply& reply);

} // namespace supabase
