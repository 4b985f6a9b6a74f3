/*
 * Turns sign-in and account operations into calls on the supabase client. Most methods hand
 * onBackend a lambda that receives the client, makes one call and narrows the answer to a session,
 * rows, a JSON value, a status or plain success. The two virtual methods test backend() themselves
 * and pass services() on instead. savedAccounts takes a detour: AuthService reads the installation
 * id and then comes back into launcherAccounts here. The user_accounts methods share one table
 * name, and the two that read rows share one column list.
 */
#include "data/auth_repository.h"

#include "data/auth_service.h"
#include "data/community_push_registration_service.h"

#include <QJsonObject>
#include <supabase/client.h>
#include <supabase/functions.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Shared by the two reads and the two updates at the end, so they cannot drift to different
// tables.
const QString AccountsTable = u"user_accounts"_s;

// Converts through the iterator-range constructor, which wraps each string in a QVariant and keeps
// order and duplicates: {"a", "b"} becomes a list of two variants. accountsNaming uses the result
// as the value of its "in" conditions.
QVariantList listOf(const QStringList& values)
{
    return QVariantList(values.cbegin(), values.cend());
}

} // namespace

// Both row lookups select exactly these columns, so their rows carry the same keys; a column added
// or removed here changes what accountsLinkedTo and accountsNaming return.
const QString AuthRepository::AccountColumns =
    u"id, profile_id, auth_user_id, user_id, installation_id"_s;

// The parameters are taken by value because a coroutine may outlive its caller's arguments: they
// live in this frame. The lambda can then capture them by reference, since the co_await keeps this
// frame and the lambda itself alive until onBackend's task has finished. The other methods here
// rely on the same arrangement.
QCoro::Task<supabase::Result<supabase::Session>>
AuthRepository::signInWithGoogle(QString idToken, QString accessToken) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<supabase::Session>> {
            co_return co_await client->auth().signInWithIdToken(u"google"_s, idToken, accessToken);
        });
}

QCoro::Task<supabase::Result<supabase::Session>> AuthRepository::verifyEmailCode(QString email,
                                                                                 QString code) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<supabase::Session>> {
            co_return co_await client->auth().verifyOtp(email, code, supabase::OtpType::Magiclink);
        });
}

QCoro::Task<supabase::Result<void>> AuthRepository::signOut(supabase::SignOutScope scope) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return co_await client->auth().signOut(scope);
    });
}

QCoro::Task<supabase::Result<void>> AuthRepository::holdSession(supabase::Session session) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return co_await client->auth().setSession(session);
    });
}

// Control passes through AuthService::checkLauncherAccounts, which builds its own AuthRepository
// and calls launcherAccounts, not this method, so there is no recursion. No time-out is given, so
// launcherAccounts sets none on the call.
QCoro::Task<supabase::Result<QVariantList>> AuthRepository::savedAccounts()
{
    // Without a backend client the list could only come back empty.
    if (!backend())
        co_return QVariantList{};
    co_return co_await AuthService::checkLauncherAccounts(services());
}

// The task carries no result, so a caller learns only that the attempt has ended, not whether the
// device was registered.
QCoro::Task<void> AuthRepository::registerDevice()
{
    if (!backend())
        co_return;
    CommunityPushRegistrationService::Dependencies dependencies;
    dependencies.services = services();
    co_await CommunityPushRegistrationService::registerCurrentDevice(std::move(dependencies));
}

QCoro::Task<supabase::Result<QJsonValue>>
AuthRepository::maintenanceRow(std::chrono::milliseconds timeout)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        // The filter on id 1 picks one fixed row. With maybeSingle a missing row is a successful
        // answer holding null, so a caller must tell null from an error. The time-out is set
        // unconditionally here, unlike in launcherAccounts.
        const auto answer =
            co_await client->from(u"communities_config"_s)
                .select(u"under_maintenance, maintenance_title, maintenance_message, "
                        "maintenance_eta"_s)
                .eq(u"id"_s, 1)
                .maybeSingle()
                .timeout(timeout)
                .execute();
        if (!answer.ok())
            co_return answer.error();
        co_return answer.value().data;
    });
}

QCoro::Task<supabase::Result<QJsonValue>>
AuthRepository::launcherAccounts(QString installationId, std::chrono::milliseconds timeout)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        // Built outside the co_await: GCC 12 cannot keep an initializer list across a suspension.
        QJsonObject params;
        params.insert(u"p_installation_id"_s, installationId);
        auto call = client->rpc(u"check_launcher_accounts"_s, params);
        // Zero is the parameter's default and means that no limit is set here; a negative duration
        // is treated the same way. For example, 5000 ms is passed on to the call, while 0 ms
        // leaves it as rpc made it.
        if (timeout.count() > 0)
            call = call.timeout(timeout);
        const auto answer = co_await call.execute();
        if (!answer.ok())
            co_return answer.error();
        // The data goes back unchecked, whatever its JSON type; checkLauncherAccounts tests that
        // it is a list and turns it into rows.
        co_return answer.value().data;
    });
}

QCoro::Task<supabase::Result<void>>
AuthRepository::createAuthRequest(QString installationId, QString nonce, QString deviceName)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // The keys are the parameter names of the database function, matched by name and not by
        // position, so renaming one here needs the same change in the procedure.
        QJsonObject params;
        params.insert(u"p_installation_id"_s, installationId);
        params.insert(u"p_nonce"_s, nonce);
        params.insert(u"p_device_name"_s, deviceName);
        // doneFrom drops whatever the procedure returns and keeps only success or the error.
        co_return doneFrom(
            co_await client->rpc(u"create_launcher_auth_request"_s, params).execute());
    });
}

// Here profileId comes before authUserId, while AuthService::registerGoogleAccount takes them the
// other way round. Both are strings, so a swapped pair would still compile and bind the wrong ids.
QCoro::Task<supabase::Result<void>> AuthRepository::registerGoogleAccount(QString installationId,
                                                                          QString profileId,
                                                                          QString authUserId,
                                                                          QString deviceName)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject params;
        params.insert(u"p_installation_id"_s, installationId);
        params.insert(u"p_profile_id"_s, profileId);
        params.insert(u"p_auth_user_id"_s, authUserId);
        params.insert(u"p_device_name"_s, deviceName);
        co_return doneFrom(
            co_await client->rpc(u"register_google_launcher_account"_s, params).execute());
    });
}

QCoro::Task<supabase::Result<void>> AuthRepository::sendAuthNotification(QString username,
                                                                         QString nonce,
                                                                         QString installationId,
                                                                         QString deviceName)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // This is the JSON body of an edge function, not the arguments of a database procedure, so
        // the keys have no p_ prefix.
        QJsonObject body;
        body.insert(u"username"_s, username);
        body.insert(u"nonce"_s, nonce);
        body.insert(u"installation_id"_s, installationId);
        body.insert(u"device_name"_s, deviceName);
        co_return doneFrom(
            co_await client->functions().invoke(u"send-launcher-auth-notification"_s, body));
    });
}

QCoro::Task<supabase::Result<int>> AuthRepository::sendDesktopOtp(QString email)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        QJsonObject body;
        body.insert(u"email"_s, email);
        const auto sent = co_await client->functions().invoke(u"send-desktop-otp"_s, body);
        if (!sent.ok())
            co_return sent.error();
        // Only the status is handed on; the function's response body is left behind.
        co_return sent.value().status;
    });
}

QCoro::Task<supabase::Result<QVariantList>> AuthRepository::accountsLinkedTo(QString profileId,
                                                                             QString authUserId)
{
    // Collects one condition for each id that is present, and orFilter joins them. With profileId
    // "p1" and an empty authUserId the list holds only profile_id eq p1; keeping the empty one
    // would also ask for rows whose auth_user_id is an empty text.
    QList<supabase::Condition> either;
    if (!profileId.isEmpty())
        either.append({u"profile_id"_s, u"eq"_s, profileId});
    if (!authUserId.isEmpty())
        either.append({u"auth_user_id"_s, u"eq"_s, authUserId});
    // Returns before the client is involved, so two empty ids succeed with no rows even when there
    // is no backend.
    if (either.isEmpty())
        co_return QVariantList{};
    co_return co_await onBackend([&](Backend client)
                                     -> QCoro::Task<supabase::Result<QVariantList>> {
        co_return rowsFrom(
            co_await client->from(AccountsTable).select(AccountColumns).orFilter(either).execute());
    });
}

// Looks for the same ids in four columns with a single select, so a row that matches in several
// columns is still listed once. An empty list of ids is answered without a call.
QCoro::Task<supabase::Result<QVariantList>> AuthRepository::accountsNaming(QStringList ids)
{
    if (ids.isEmpty())
        co_return QVariantList{};
    co_return co_await onBackend([&](Backend client)
                                     -> QCoro::Task<supabase::Result<QVariantList>> {
        const QVariantList values = listOf(ids);
        const QList<supabase::Condition> either{{u"id"_s, u"in"_s, values},
                                                {u"profile_id"_s, u"in"_s, values},
                                                {u"auth_user_id"_s, u"in"_s, values},
                                                {u"user_id"_s, u"in"_s, values}};
        co_return rowsFrom(
            co_await client->from(AccountsTable).select(AccountColumns).orFilter(either).execute());
    });
}

// The match is on profile_id, so each user_accounts row of that profile that the server lets this
// client change gets the new address. doneFrom looks at no row count: an update that matches
// nothing still reports success.
QCoro::Task<supabase::Result<void>> AuthRepository::setAccountPhoto(QString profileId, QString url)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"avatar_url"_s, url);
        co_return doneFrom(co_await client->from(AccountsTable)
                               .update(values)
                               .eq(u"profile_id"_s, profileId)
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>> AuthRepository::setAccountBanner(QString profileId, QString url)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"banner_url"_s, url);
        co_return doneFrom(co_await client->from(AccountsTable)
                               .update(values)
                               .eq(u"profile_id"_s, profileId)
                               .execute());
    });
}

} // namespace korvantis
