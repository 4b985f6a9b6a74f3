#include "data/community_repository.h"

#include "data/backend_results.h"
#include "data/storage_repository.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>
#include <supabase/auth.h>
#include <supabase/client.h>
#include <supabase/storage.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString CommunitiesTable = u"communities"_s;
const QString MembersTable = u"community_members"_s;

// Local wall-clock time without an offset; the clock has milliseconds only, so the microsecond
// digits are always zero and never written.
QString localTime(const QDateTime& time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

} // namespace

namespace {

// The most ids one `in` filter carries: a request's address stays well under the gateway's
// limit.
constexpr qsizetype IdsPerRequest = 250;

QCoro::Task<supabase::Result<void>> callProcedure(QPointer<supabase::Client> client, QString name,
                                                  QJsonObject arguments)
{
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->rpc(name, arguments).execute());
}

// The rows an answer lists.
supabase::Result<int> rowCountOf(const supabase::Result<supabase::Response>& answer)
{
    const auto rows = rowsFrom(answer);
    if (!rows.ok())
        return rows.error();
    return int(rows.value().size());
}

} // namespace

QCoro::Task<supabase::Result<QJsonValue>> CommunityRepository::inviteLink(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId}};
    const auto answer = co_await client->rpc(u"community_get_or_create_invite_link"_s, arguments)
                            .maybeSingle()
                            .execute();
    if (!answer)
        co_return answer.error();
    co_return answer.value().data;
}

QCoro::Task<supabase::Result<QVariantMap>>
CommunityRepository::previewFacts(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const auto answer = co_await client->from(u"communities"_s)
                            .select(u"owner_id, is_public, is_verified"_s)
                            .eq(u"id"_s, communityId)
                            .single()
                            .execute();
    const auto row = singleRowFrom(answer);
    if (!row.ok())
        co_return row.error();
    if (!row.value())
        co_return supabase::Error::make(supabase::ErrorKind::NotFound, u"no such community"_s);
    co_return *row.value();
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::membershipOf(QString communityId, QString userId, bool narrow) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(narrow ? u"id, status, updated_at"_s
                                          : u"id, status, updated_at, left_at, rejoin_after"_s)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"user_id"_s, userId)
                           .limit(1)
                           .execute());
}

QCoro::Task<supabase::Result<bool>> CommunityRepository::hasPendingJoinRequest(QString communityId,
                                                                               QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const auto rows = rowsFrom(co_await client->from(u"community_join_requests"_s)
                                   .select(u"id"_s)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"user_id"_s, userId)
                                   .eq(u"status"_s, u"pending"_s)
                                   .limit(1)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    co_return !rows.value().isEmpty();
}

QCoro::Task<supabase::Result<QJsonValue>> CommunityRepository::joinOrRequest(QString communityId,
                                                                             QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_message"_s, QJsonValue::Null}};
    const auto answer = co_await client->rpc(u"community_join_or_request"_s, arguments).execute();
    if (!answer)
        co_return answer.error();
    co_return answer.value().data;
}

QCoro::Task<supabase::Result<void>> CommunityRepository::cancelJoinRequest(QString communityId,
                                                                           QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    co_return doneFrom(co_await client->rpc(u"community_cancel_request"_s, arguments).execute());
}

namespace {

const QString MembershipColumns =
    u"role, status, is_banned, muted, notification_level, is_favorite, meme_autoplay_enabled"_s;

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

QString CommunityRepository::authUserId() const
{
    if (!m_client)
        return {};
    const auto user = m_client->auth().currentUser();
    return user ? user->id : QString();
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::accountsOfProfile(QString profileId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"user_accounts"_s)
                           .select(u"profile_id, auth_user_id, user_id"_s)
                           .eq(u"profile_id"_s, profileId)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::accountsOfAuthUser(QString authUserId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"user_accounts"_s)
                           .select(u"profile_id"_s)
                           .eq(u"auth_user_id"_s, authUserId)
                           .execute());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::settingsDetails(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return singleRowFrom(
        co_await client->from(u"communities"_s)
            .select(u"description, share_link, settings, owner_id, is_public, is_verified, "
                    "in_community_monetization_enabled"_s)
            .eq(u"id"_s, communityId)
            .maybeSingle()
            .execute());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::membershipDetails(QString communityId, QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return singleRowFrom(co_await client->from(u"community_members"_s)
                                .select(MembershipColumns)
                                .eq(u"community_id"_s, communityId)
                                .eq(u"user_id"_s, userId)
                                .maybeSingle()
                                .execute());
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::memberships(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(u"user_id, "_s + MembershipColumns)
                           .eq(u"community_id"_s, communityId)
                           .execute());
}

QCoro::Task<supabase::Result<QString>>
CommunityRepository::uploadAvatar(QString communityId, QString extension, QByteArray bytes) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QString bucket = QString::fromLatin1(buckets::PublicFiles);
    const QString path = u"community_avatars/"_s + communityId + u'.' + extension;
    supabase::FileOptions options;
    options.contentType = u"image/"_s + extension;
    options.cacheControl = u"3600"_s;
    options.upsert = true;
    const auto uploaded = co_await client->storage().upload(bucket, path, bytes, options);
    if (!uploaded.ok())
        co_return uploaded.error();
    if (!client)
        co_return noBackendError();
    co_return client->storage().publicUrl(bucket, path).toString();
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::updateProfileByProcedure(QString communityId, QString name, QString avatarUrl,
                                              QString description, QString editorId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_name"_s, textOrNull(name)},
                                {u"p_avatar_url"_s, textOrNull(avatarUrl)},
                                {u"p_description"_s, textOrNull(description)},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return doneFrom(co_await client->rpc(u"community_update_profile"_s, arguments).execute());
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::updateProfileRow(QString communityId, QString updatedAt, QString name,
                                      QString description, QString avatarUrl, QString slug) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    QJsonObject change{{u"updated_at"_s, updatedAt}, {u"description"_s, description}};
    if (!name.isEmpty())
        change.insert(u"name"_s, name);
    if (!avatarUrl.isEmpty()) {
        change.insert(u"avatar_url"_s, avatarUrl);
        change.insert(u"cover_url"_s, avatarUrl);
    }
    if (!slug.isEmpty())
        change.insert(u"slug"_s, slug);
    const auto updated = rowsFrom(co_await client->from(u"communities"_s)
                                      .update(change)
                                      .eq(u"id"_s, communityId)
                                      .select(u"id"_s)
                                      .execute());
    if (!updated.ok())
        co_return updated.error();
    co_return int(updated.value().size());
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::pendingJoinRequests(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_join_requests"_s)
                           .select(u"id, user_id, status, created_at, message"_s)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"status"_s, u"pending"_s)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .execute());
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::reviewJoinRequest(QString requestId, QString action, QString reviewerId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_request_id"_s, requestId},
                                {u"p_action"_s, action},
                                {u"p_note"_s, QJsonValue()},
                                {u"p_reviewer_id"_s, textOrNull(reviewerId)}};
    co_return doneFrom(
        co_await client->rpc(u"community_review_join_request"_s, arguments).execute());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::communityWithSlug(QString slug) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return singleRowFrom(co_await client->from(CommunitiesTable)
                                .select(u"id, slug"_s)
                                .eq(u"slug"_s, slug)
                                .limit(1)
                                .maybeSingle()
                                .execute());
}

QVariantMap CommunityRepository::newCommunityRow(const NewCommunity& community,
                                                 const QDateTime& now)
{
    QVariantMap row{
        {u"owner_id"_s, community.ownerId},
        {u"name"_s, community.name},
        {u"slug"_s, community.handle},
        {u"description"_s, community.description},
        {u"is_public"_s, community.isPublic},
        {u"auto_join_enabled"_s, community.autoJoinEnabled},
        {u"chat_enabled"_s, community.chatEnabled},
        {u"posting_permission"_s, community.postingPermission},
        {u"tags"_s, QVariantList{u"General"_s}},
        {u"member_count"_s, 1},
        {u"post_count"_s, 0},
        {u"last_activity_at"_s, localTime(now)},
        {u"status"_s, u"active"_s},
        {u"metadata"_s, QVariantMap{}},
    };
    if (!community.avatarUrl.isEmpty())
        row.insert(u"avatar_url"_s, community.avatarUrl);
    if (!community.cardAsset.isEmpty())
        row.insert(u"card_asset"_s, community.cardAsset);
    if (!community.groupId.isEmpty())
        row.insert(u"group_id"_s, community.groupId);
    // The chat decides who may send from these keys; posting_permission alone is read by nothing.
    if (community.postingPermission == u"admins")
        row.insert(u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, true},
                                              {u"admin_ids"_s, QVariantList{community.ownerId}}});
    return row;
}

QCoro::Task<supabase::Result<QString>> CommunityRepository::insertCommunity(NewCommunity community,
                                                                            QDateTime now) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const auto stored =
        singleRowFrom(co_await client->from(CommunitiesTable)
                          .insert(QJsonObject::fromVariantMap(newCommunityRow(community, now)))
                          .select(u"id"_s)
                          .single()
                          .execute());
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return QString();
    const QVariant id = stored.value()->value(u"id"_s);
    co_return id.isNull() ? QString() : id.toString();
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setShareLink(QString communityId,
                                                                      QString link) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject values{{u"share_link"_s, link},
                             {u"metadata"_s, QJsonObject{{u"share_link"_s, link}}}};
    co_return doneFrom(
        co_await client->from(CommunitiesTable).update(values).eq(u"id"_s, communityId).execute());
}

QCoro::Task<supabase::Result<void>> CommunityRepository::addMember(QString communityId,
                                                                   QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    co_return doneFrom(co_await client->rpc(u"community_add_member"_s, arguments).execute());
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::insertOwnerMembership(QString communityId, QString userId, QDateTime now) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject row{{u"community_id"_s, communityId},
                          {u"user_id"_s, userId},
                          {u"role"_s, u"owner"_s},
                          {u"status"_s, u"active"_s},
                          {u"joined_at"_s, localTime(now)},
                          {u"last_seen_at"_s, localTime(now)},
                          {u"muted"_s, false}};
    co_return doneFrom(co_await client->from(MembersTable).insert(row).execute());
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::activeMembers(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    auto rows = rowsFrom(co_await client->from(MembersTable)
                             .select(u"*, profiles(id, username, profile_url, avatar_url)"_s)
                             .eq(u"community_id"_s, communityId)
                             .eq(u"status"_s, u"active"_s)
                             .execute());
    if (!rows.ok())
        co_return rows;
    // Each member's profile under "profile": callers never see a table's name.
    QVariantList members = rows.value();
    for (QVariant& entry : members) {
        QVariantMap member = entry.toMap();
        member.insert(u"profile"_s, member.take(u"profiles"_s));
        entry = member;
    }
    co_return members;
}

QCoro::Task<supabase::Result<QStringList>>
CommunityRepository::partnerBadgeHolders(QStringList ids) const
{
    QPointer<supabase::Client> client = m_client;
    QStringList holders;
    for (qsizetype from = 0; from < ids.size(); from += IdsPerRequest) {
        if (!client)
            co_return noBackendError();
        const QStringList part = ids.mid(from, IdsPerRequest);
        const auto rows =
            rowsFrom(co_await client->from(u"creator_partner_programs"_s)
                         .select(u"creator_id"_s)
                         .in(u"creator_id"_s, QVariantList(part.cbegin(), part.cend()))
                         .eq(u"verified_badge"_s, true)
                         .eq(u"is_active"_s, true)
                         .execute());
        if (!rows.ok())
            co_return rows.error();
        for (const QVariant& row : rows.value())
            holders.append(textOf(row.toMap(), u"creator_id"_s));
    }
    co_return holders;
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMemberRole(QString communityId,
                                                                       QString userId, QString role,
                                                                       QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_role"_s, role},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(m_client, u"community_set_member_role"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMemberMuted(QString communityId,
                                                                        QString userId, bool muted,
                                                                        QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_muted"_s, muted},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(m_client, u"community_set_member_muted"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::removeMember(QString communityId, QString userId, QString actorId) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(m_client, u"community_remove_member"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setMemberNickname(QString communityId, QString userId, QString nickname) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_nickname"_s, nickname}};
    co_return co_await callProcedure(m_client, u"community_set_member_nickname"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::writeMemberNickname(QString communityId,
                                                                             QString userId,
                                                                             QString nickname) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject values{{u"nickname"_s, nickname}};
    co_return doneFrom(co_await client->from(MembersTable)
                           .update(values)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"user_id"_s, userId)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::searchProfiles(QString query) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"profiles"_s)
                           .select(u"id, username, profile_url, avatar_url"_s)
                           .ilike(u"username"_s, u"%"_s + query + u"%"_s)
                           .limit(20)
                           .execute());
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::updateActiveMembership(QString communityId, QString userId,
                                            QJsonObject values) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowCountOf(co_await client->from(MembersTable)
                             .update(values)
                             .eq(u"community_id"_s, communityId)
                             .eq(u"user_id"_s, userId)
                             .eq(u"status"_s, u"active"_s)
                             .select(u"id"_s)
                             .execute());
}

QCoro::Task<supabase::Result<int>> CommunityRepository::deleteActiveMembership(QString communityId,
                                                                               QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowCountOf(co_await client->from(MembersTable)
                             .remove()
                             .eq(u"community_id"_s, communityId)
                             .eq(u"user_id"_s, userId)
                             .eq(u"status"_s, u"active"_s)
                             .select(u"id"_s)
                             .execute());
}

} // namespace korvantis
