#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <supabase/auth.h>
#include <supabase/error.h>

namespace korvantis {

// The backend session and the accounts bound to this installation: signing in with a provider's
// token or an e-mailed code, signing out, the maintenance switch read at the start, the launcher
// procedures and functions of the sign-in, and the user_accounts rows. Screens reach the session
// only through here. The saved accounts and the device registration are virtual: the home
// shell's suites answer them themselves.
class AuthRepository : public Repository
{
public:
    static const QString AccountColumns;

    using Repository::Repository;

    // A session from Google's id and access tokens.
    QCoro::Task<supabase::Result<supabase::Session>> signInWithGoogle(QString idToken,
                                                                      QString accessToken) const;
    // A session from the code of a sign-in e-mail.
    QCoro::Task<supabase::Result<supabase::Session>> verifyEmailCode(QString email,
                                                                     QString code) const;
    // Global ends the user's sessions everywhere; Local only the one this client holds.
    QCoro::Task<supabase::Result<void>>
    signOut(supabase::SignOutScope scope = supabase::SignOutScope::Global) const;
    // Holds a session verified through another client, without asking the server.
    QCoro::Task<supabase::Result<void>> holdSession(supabase::Session session) const;

    // The installation's saved accounts (check_launcher_accounts); none without a backend.
    virtual QCoro::Task<supabase::Result<QVariantList>> savedAccounts();
    // Registers this device's push token for the signed-in profile; nothing without a backend.
    virtual QCoro::Task<void> registerDevice();

    // The communities_config row (an object, or null for none) read within the time-out.
    QCoro::Task<supabase::Result<QJsonValue>> maintenanceRow(std::chrono::milliseconds timeout);
    // check_launcher_accounts's answer as the backend sent it (normally a list of rows).
    QCoro::Task<supabase::Result<QJsonValue>>
    launcherAccounts(QString installationId, std::chrono::milliseconds timeout = {});
    QCoro::Task<supabase::Result<void>> createAuthRequest(QString installationId, QString nonce,
                                                          QString deviceName);
    QCoro::Task<supabase::Result<void>> registerGoogleAccount(QString installationId,
                                                              QString profileId, QString authUserId,
                                                              QString deviceName);
    // Asks the mobile app of the account with that username to confirm this sign-in.
    QCoro::Task<supabase::Result<void>> sendAuthNotification(QString username, QString nonce,
                                                             QString installationId,
                                                             QString deviceName);
    // Sends a sign-in code to the address; the function's HTTP status.
    QCoro::Task<supabase::Result<int>> sendDesktopOtp(QString email);

    // user_accounts rows with profile_id = profileId or auth_user_id = authUserId (an empty value
    // leaves its condition out; both empty: no rows, no call).
    QCoro::Task<supabase::Result<QVariantList>> accountsLinkedTo(QString profileId,
                                                                 QString authUserId);
    // user_accounts rows whose id, profile_id, auth_user_id or user_id is one of `ids`.
    QCoro::Task<supabase::Result<QVariantList>> accountsNaming(QStringList ids);

    // Copies a new profile photo or banner into the accounts bound to the profile.
    QCoro::Task<supabase::Result<void>> setAccountPhoto(QString profileId, QString url);
    QCoro::Task<supabase::Result<void>> setAccountBanner(QString profileId, QString url);
};

} // namespace korvantis
