#pragma once

#include "auth.h"
#include "config.h"
#include "db.h"
#include "http.h"

#include <QJsonValue>

// /functions/v1: the edge functions as local handlers. Deliveries (pushes, launcher
// notifications) are recorded in local_backend.function_calls instead of being sent.
class FunctionsService
{
public:
    FunctionsService(const Config& config, db::Pool& pool, AuthService& auth);

    HttpResponse handle(const HttpRequest& request); // request.path starts after /functions/v1

    // Test hook: approves a pending launcher request as the mobile app would.
    HttpResponse approveHook(const QJsonValue& nonce, const QString& username);

private:
    HttpResponse record(const QString& name, const QJsonObject& payload, const Caller& caller);

    const Config& m_config;
    db::Pool& m_pool;
    AuthService& m_auth;
};
