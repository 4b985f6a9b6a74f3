/*
 * Runs the start-up and sign-in requests against tables, stored procedures and edge functions.
 * Each coroutine here takes the client from the services when it is called, ends with
 * noBackendError() when there is none, sends one request and turns the answer into a Result. The
 * class holds nothing but the services, so no method relies on another having run. The one shared
 * state touched is the ProfileStore, from which markUsedOnBothPlatforms() drops the profile it
 * changed.
 */
#include "data/login_repository.h"

#include "data/backend_results.h"
#include "data/profile_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString Profiles = u"profiles"_s;

} // namespace

QCoro::Task<supabase::Result<QJsonValue>>
LoginRepository::maintenanceRow(std::chrono::milliseconds timeout)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // The filter names the single row with id 1, which lets maybeSingle() answer an object instead
    // of a list. The time-out is set on this request alone.
    const auto answer = co_await client->from(u"communities_config"_s)
                            .select(u"under_maintenance, maintenance_title, maintenance_message, "
                                    "maintenance_eta"_s)
                            .eq(u"id"_s, 1)
                            .maybeSingle()
                            .timeout(timeout)
                            .execute();
    if (!answer.ok())
        co_return answer.error();
    co_return answer.value().data;
}

QCoro::Task<supabase::Result<QJsonValue>> LoginRepository::launcherAccounts(QString installationId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Built outside the co_await: GCC 12 cannot keep an initializer list across a suspension.
    QJsonObject params;
    params.insert(u"p_installation_id"_s, installationId);
    const auto answer = co_await client->rpc(u"check_launcher_accounts"_s, params).execute();
    if (!answer.ok())
        co_return answer.error();
    // The data is passed on without a look at its shape, so the caller has to check that it is a
    // list before reading rows from it.
    co_return answer.value().data;
}

QCoro::Task<supabase::Result<void>>
LoginRepository::createAuthRequest(QString installationId, QString nonce, QString deviceName)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject params;
    params.insert(u"p_installation_id"_s, installationId);
    params.insert(u"p_nonce"_s, nonce);
    params.insert(u"p_device_name"_s, deviceName);
    // Whatever the procedure returns is dropped here; the caller learns only that it succeeded or
    // why it failed.
    co_return doneFrom(co_await client->rpc(u"create_launcher_auth_request"_s, params).execute());
}

QCoro::Task<supabase::Result<void>> LoginRepository::registerGoogleAccount(QString installationId,
                                                                           QString profileId,
                                                                           QString authUserId,
                                                                           QString deviceName)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject params;
    params.insert(u"p_installation_id"_s, installationId);
    params.insert(u"p_profile_id"_s, profileId);
    params.insert(u"p_auth_user_id"_s, authUserId);
    params.insert(u"p_device_name"_s, deviceName);
    co_return doneFrom(
        co_await client->rpc(u"register_google_launcher_account"_s, params).execute());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
LoginRepository::accountProfile(QString profileId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // With limit(1) and no maybeSingle() the answer stays a list of at most one row, which is why
    // an array is unpacked below.
    const auto answer =
        co_await client->from(Profiles)
            .select(u"id, username, avatar_url, profile_url, banner_url, above_name, is_verified"_s)
            .eq(u"id"_s, profileId)
            .limit(1)
            .execute();
    if (!answer.ok())
        co_return answer.error();
    // toArray() gives an empty array when the data is not one, so an answer of another shape ends
    // as "no profile", just like an empty list. Only a failed request is an error.
    const QJsonArray found = answer.value().data.toArray();
    if (found.isEmpty() || !found.first().isObject())
        co_return std::optional<QVariantMap>();
    co_return std::optional<QVariantMap>(found.first().toObject().toVariantMap());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
LoginRepository::signedInProfile(QString userId)
{
    // This is not a coroutine itself: the task returned is singleRowWhere()'s own, and its row or
    // error reaches the caller unchanged.
    return singleRowWhere(m_services.backend(), Profiles, u"id, username"_s, u"id"_s, userId);
}

QCoro::Task<supabase::Result<void>> LoginRepository::markUsedOnBothPlatforms(QString profileId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Built before the await: g++ 12 cannot keep an initializer list across one.
    QJsonObject both;
    both.insert(u"profile_platform"_s, u"both"_s);
    // The client can be destroyed while the request is suspended. The raw pointer would not show
    // that, the QPointer does.
    QPointer<supabase::Client> guard(client);
    // The second filter makes a repeat harmless: once the column holds "both", the update matches
    // no row. The result does not tell whether a row was changed.
    const auto marked = doneFrom(co_await client->from(Profiles)
                                     .update(both)
                                     .eq(u"id"_s, profileId)
                                     .eq(u"profile_platform"_s, u"korvantis"_s)
                                     .execute());
    // This comes after the await, since a profile read during the request could bring the old
    // value back into the store. It is done whatever `marked` holds, because an update whose
    // answer was lost may still have been made.
    if (guard)
        ProfileStore::of(guard)->forget(profileId);
    co_return marked;
}

QCoro::Task<supabase::Result<void>> LoginRepository::sendAuthNotification(QString username,
                                                                          QString nonce,
                                                                          QString installationId,
                                                                          QString deviceName)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject body;
    body.insert(u"username"_s, username);
    body.insert(u"nonce"_s, nonce);
    body.insert(u"installation_id"_s, installationId);
    body.insert(u"device_name"_s, deviceName);
    co_return doneFrom(
        co_await client->functions().invoke(u"send-launcher-auth-notification"_s, body));
}

QCoro::Task<supabase::Result<int>> LoginRepository::sendDesktopOtp(QString email)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject body;
    body.insert(u"email"_s, email);
    // An error ends the call before the status is read, so a returned number comes from a call
    // that counted as successful.
    const auto sent = co_await client->functions().invoke(u"send-desktop-otp"_s, body);
    if (!sent.ok())
        co_return sent.error();
    co_return sent.value().status;
}

} // namespace korvantis
