#pragma once

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/error.h"
#include "supabase/functions.h"
#include "supabase/http.h"
#include "supabase/phoenix.h"
#include "supabase/query.h"
#include "supabase/realtime.h"
#include "supabase/storage.h"
