#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <supabase/error.h>

namespace korvantis {

// The secure-store key of the installation id.
inline constexpr char InstallationIdKey[] = "app_installation_id";

// The installation's identity and the accounts the backend binds to it. Static operations
// only; each reaches the secure store and the backend through the context it is given.
//
// Failures that reach the caller come back as the error side of a supabase::Result (a failure
// of the secure store has the code "secure_store"); everything else is logged and swallowed as
// each operation says.
class AuthService
{
public:
    AuthService() = delete;

    // The installation id, made (version-4 UUID), stored and returned on first use; a stored
    // empty text counts as missing. Concurrent first calls make exactly one id.
    // Error: the secure store could not be read or written (or the context has none).
    static QCoro::Task<supabase::Result<QString>> getInstallationId(ServicesContext services);

    // Always "Unknown Device".
    static QCoro::Task<QString> getDeviceName();

    // The saved accounts: the rows of check_launcher_accounts for this installation, each a
    // QVariantMap (profile_id, username, avatar_url, profile_url, banner_url, above_name,
    // is_verified, login_type, auth_user_id), in the backend's order; possibly empty.
    // Error: only when the installation id cannot be read; every backend failure (no client,
    // an error, a result that is not a list of objects) gives an empty list. A positive
    // `timeout` caps the backend call (running past it is a failure, so an empty list).
    static QCoro::Task<supabase::Result<QVariantList>>
    checkLauncherAccounts(ServicesContext services, std::chrono::milliseconds timeout = {});

    // Stores an authorisation request for this installation. Error: only when the installation
    // id cannot be read; a failed procedure call is logged and swallowed.
    static QCoro::Task<supabase::Result<void>> createAuthRequest(ServicesContext services,
                                                                 QString nonce);

    // Binds a profile signed in by e-mail code to this installation. Errors as createAuthRequest.
    static QCoro::Task<supabase::Result<void>>
    registerGoogleAccount(ServicesContext services, QString authUserId, QString profileId);

    // Makes the backend client hold the session of the account (a saved account's row: its
    // profile_id and auth_user_id): a session of another user is parked in the secure store and
    // the account's own parked one taken up; an account with none (one approved through the
    // mobile app) is then served without a session, so nothing it does runs as another account.
    // Failures are logged; the client is then left without a session rather than another's.
    // The client's AccountSession names the account as the one held (heldProfileId).
    static QCoro::Task<void> holdSessionOf(ServicesContext services, QVariantMap account);

    // Signs out of the backend, forgets the parked sessions, then deletes the installation id,
    // so that the next id has no accounts bound. Error: no backend client, the sign-out failed
    // (the id is then kept), or the secure store could not delete the id.
    static QCoro::Task<supabase::Result<void>> signOutLauncher(ServicesContext services);
};

} // namespace korvantis
