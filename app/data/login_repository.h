#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The tables, procedures and functions behind the start and the sign-in: the maintenance switch,
// the accounts bound to this installation and the requests that bind them, the profiles the
// sign-in screens read, and the two notification functions. Every answer is a supabase::Result
// (no backend client: an error), so a failure differs from "no row".
class LoginRepository
{
public:
    explicit LoginRepository(ServicesContext services = {}) : m_services(std::move(services)) {}

    // The communities_config row (an object, or null for none) read within the time-out.
    QCoro::Task<supabase::Result<QJsonValue>> maintenanceRow(std::chrono::milliseconds timeout);

    // check_launcher_accounts's answer as the backend sent it (normally a list of rows).
    QCoro::Task<supabase::Result<QJsonValue>> launcherAccounts(QString installationId);
    QCoro::Task<supabase::Result<void>> createAuthRequest(QString installationId, QString nonce,
                                                          QString deviceName);
    QCoro::Task<supabase::Result<void>> registerGoogleAccount(QString installationId,
                                                              QString profileId, QString authUserId,
                                                              QString deviceName);

    // The values a saved account shows from its profile; none when the profile is not found.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> accountProfile(QString profileId);
    // id and username of a signed-in user's profile; none when there is none yet.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> signedInProfile(QString userId);
    // A profile of the mobile app alone now also signs in here: "korvantis" becomes "both".
    QCoro::Task<supabase::Result<void>> markUsedOnBothPlatforms(QString profileId);

    // Asks the mobile app of the account with that username to confirm this sign-in.
    QCoro::Task<supabase::Result<void>> sendAuthNotification(QString username, QString nonce,
                                                             QString installationId,
                                                             QString deviceName);
    // Sends a sign-in code to the address; the function's HTTP status.
    QCoro::Task<supabase::Result<int>> sendDesktopOtp(QString email);

private:
    ServicesContext m_services;
};

} // namespace korvantis
