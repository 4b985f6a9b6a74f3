#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace supabase {
class Client;
}

namespace korvantis {

// Who the shared services act for when the backend has no session: the first saved account.
using SavedAccountLookup = std::function<QCoro::Task<QString>()>;

// The profile_id of the first saved account of the context's installation
// (AuthService::checkLauncherAccounts), trimmed; empty when there is none or the lookup failed.
QCoro::Task<QString> firstSavedAccountId(ServicesContext services);

// The auth user id of the backend's current session; empty without a client or a session.
QString sessionUserId(supabase::Client* backend);

// Whether the client has no session to show what needs one (money, identity, private rows);
// false without a client, where there is nothing to sign in to.
bool lacksSession(supabase::Client* backend);

// The profile id of the saved account the client now acts for (AccountSession::heldProfileId);
// empty without a client or before an account was chosen.
QString heldAccountId(supabase::Client* backend);

// Every id the viewer goes by, lower case and each once: the profile id, the session's auth user
// id and the ids of the saved accounts linked to either. A failed read leaves the linked ones out.
QCoro::Task<QStringList> ownAccountIds(ServicesContext services, QString profileId,
                                       QString authUserId);

} // namespace korvantis
