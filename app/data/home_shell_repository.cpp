/*
 * Gathers the backend reads and writes of the home shell, some done with direct table queries and
 * others passed on to shared services and profile classes. Every call takes its client from the
 * one stored services context, so the object keeps no other state between calls. A missing backend
 * is answered in two ways: the saved-account list and the device registration quietly do nothing,
 * while the partner programme, chat partner and reply calls return an error.
 */
#include "data/home_shell_repository.h"

#include "data/auth_service.h"
#include "data/backend_results.h"
#include "data/community_push_registration_service.h"
#include "data/profile_store.h"
#include "data/saved_account_lookup.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString HomeShellRepository::CommunityColumns =
    u"id, name, slug, description, avatar_url, member_count, is_public, is_verified, card_asset"_s;

QCoro::Task<supabase::Result<QVariantList>> HomeShellRepository::savedAccounts()
{
    // Without a backend client the list could only come back empty.
    if (!m_services.backend())
        co_return QVariantList{};
    co_return co_await AuthService::checkLauncherAccounts(m_services);
}

QCoro::Task<void> HomeShellRepository::registerDevice()
{
    if (!m_services.backend())
        co_return;
    // The services are copied into the dependencies, which are then moved into the call, so this
    // object keeps its own context for later use.
    CommunityPushRegistrationService::Dependencies dependencies;
    dependencies.services = m_services;
    co_await CommunityPushRegistrationService::registerCurrentDevice(std::move(dependencies));
}

QString HomeShellRepository::sessionUserId() const
{
    // The namespace qualifier is needed: inside the class the plain name finds this member first,
    // which takes no argument, and the call would not compile.
    return korvantis::sessionUserId(m_services.backend());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
HomeShellRepository::accountProfile(QString profileId)
{
    // Read afresh: the account's own profile may have changed on another device.
    return ProfileRepository(m_services.backend()).profile(profileId);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
HomeShellRepository::sessionProfile(QString userId)
{
    return ProfileRepository(m_services.backend()).profile(userId);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
HomeShellRepository::activePartnerProgram(QString profileId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Both filters must hold, so an inactive programme reads the same as no programme. With
    // maybeSingle, zero matching rows is an ordinary empty answer and not a failure.
    co_return singleRowFrom(co_await client->from(u"creator_partner_programs"_s)
                                .select(u"program_tier, is_active"_s)
                                .eq(u"creator_id"_s, profileId)
                                .eq(u"is_active"_s, true)
                                .maybeSingle()
                                .execute());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
HomeShellRepository::community(QString column, QString value)
{
    return singleRowWhere(m_services.backend(), u"communities"_s, CommunityColumns, column, value);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
HomeShellRepository::miniChat(QString chatId)
{
    return singleRowWhere(m_services.backend(), u"mini_chats"_s,
                          u"id,participant_low,participant_high"_s, u"id"_s, chatId);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
HomeShellRepository::chatPartner(QString profileId)
{
    // The QPointer becomes null if the store is destroyed, and a null store is reported like a
    // missing backend.
    QPointer<ProfileStore> store = ProfileStore::of(m_services.backend());
    if (!store)
        co_return noBackendError();
    co_return co_await store->profile(profileId);
}

QCoro::Task<supabase::Result<void>> HomeShellRepository::postReply(QString communityId,
                                                                   QString senderId, QString text,
                                                                   QDateTime createdAt)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // The row is complete before the await starts. The time is converted to UTC first because a
    // local QDateTime is written without its offset; 14:30:05.250 at UTC+2 becomes 12:30:05.250Z,
    // keeping the milliseconds.
    const QJsonObject row{
        {u"community_id"_s, communityId},
        {u"sender_id"_s, senderId},
        {u"message_text"_s, text},
        {u"message_type"_s, u"text"_s},
        {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
    };
    co_return doneFrom(co_await client->from(u"community_messages"_s).insert(row).execute());
}

} // namespace korvantis
