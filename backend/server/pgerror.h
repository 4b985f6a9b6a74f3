#pragma once

#include "db.h"
#include "http.h"

// A database error as PostgREST answers it: {code, message, details, hint} with the HTTP
// status its SQLSTATE maps to. A permission error is 401 for anon and 403 otherwise.
HttpResponse pgErrorResponse(const db::Result& result, const QString& role);
