/*
 * Defines the logging categories; the QtInfoMsg threshold keeps debug lines, such as each
 * request's, off by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcHttp, "supabase.http", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRest, "supabase.rest", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "supabase.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRealtime, "supabase.realtime", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "supabase.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFunctions, "supabase.functions", QtInfoMsg)
