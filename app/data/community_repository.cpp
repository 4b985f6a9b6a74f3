#include "data/community_repository.h"

#include "data/profile_repository.h"
#include "utils/logging.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString CommunitiesTable = u"communities"_s;
const QString MembersTable = u"community_members"_s;

QVariantList listOf(const QStringList& values)
{
    return QVariantList(values.cbegin(), values.cend());
}

QJsonObject communityParams(const QString& communityId, const QString& profileId)
{
    QJsonObject params;
    params.insert(u"p_community_id"_s, communityId);
    params.insert(u"p_profile_id"_s, profileId);
    return params;
}

} // namespace

const QString CommunityRepository::Columns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, community_category"_s;
const QString CommunityRepository::OwnedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, created_at, community_category"_s;
const QString CommunityRepository::SearchColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, is_public, is_verified"_s;
const QString CommunityRepository::VerifiedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, is_public, "
    "is_verified, card_asset"_s;
const QString CommunityRepository::LinkColumns =
    u"id, name, slug, description, avatar_url, member_count, is_public, is_verified, card_asset"_s;
const QString CommunityRepository::NameColumns = u"name,avatar_url"_s;
const QString CommunityRepository::MemberColumns =
    u"user_id, id, role, muted, notification_level, status, meme_autoplay_enabled, profiles(id)"_s;
const QString CommunityRepository::MemberProfileColumns =
    u"user_id, profiles(id, username, avatar_url, profile_url)"_s;
const QString CommunityRepository::PushMemberColumns =
    u"user_id, muted, notification_level, status"_s;
const QString CommunityRepository::MembershipColumns =
    u"community_id, user_id, role, status, muted, notification_level, is_banned, "
    "communities(id, name, slug, avatar_url, can_send_messages, owner_id, chat_enabled, "
    "settings, admin_ids)"_s;

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::userCommunities(QString profileId)
{
    if (profileId.isEmpty())
        co_return QVariantList{};
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Built outside the co_await: GCC 12 cannot keep an initializer list across a
            // suspension.
            QJsonObject params;
            params.insert(u"p_profile_id"_s, profileId);
            params.insert(u"p_limit"_s, ListLimit);
            const auto viaProcedure =
                co_await client->rpc(u"get_launcher_communities"_s, params).execute();
            if (viaProcedure.ok())
                co_return rowsFrom(viaProcedure);
            qCWarning(lcBackend).noquote() << "get_launcher_communities failed, reading owned ones:"
                                           << viaProcedure.error().toString();
            if (!client)
                co_return noBackendError();
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(OwnedColumns)
                                   .eq(u"owner_id"_s, profileId)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(ListLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::publicCommunities()
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(Columns)
                                   .eq(u"is_public"_s, true)
                                   .order(u"member_count"_s, supabase::Order::Descending)
                                   .limit(ListLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::verifiedCommunities() const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(VerifiedColumns)
                                   .eq(u"is_verified"_s, true)
                                   .limit(VerifiedLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesNamed(QString pattern) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(SearchColumns)
                                   .ilike(u"name"_s, pattern)
                                   .limit(SearchLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesByName(QStringList names)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(NameColumns)
                                   .in(u"name"_s, listOf(names))
                                   .execute());
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::communityWhere(QString column, QString value)
{
    return singleRowWhere(CommunitiesTable, LinkColumns, column, value);
}

QCoro::Task<supabase::Result<QVariantMap>> CommunityRepository::community(QString communityId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QVariantMap>> {
        const auto answer = co_await client->from(CommunitiesTable)
                                .select()
                                .eq(u"id"_s, communityId)
                                .single()
                                .execute();
        if (!answer.ok())
            co_return answer.error();
        if (!answer.value().data.isObject())
            co_return supabase::Error::make(supabase::ErrorKind::Server,
                                            u"the community row is not an object"_s);
        co_return answer.value().data.toObject().toVariantMap();
    });
}

QCoro::Task<supabase::Result<QVariant>> CommunityRepository::communityVerified(QString communityId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QVariant>> {
        const auto row = singleRowFrom(co_await client->from(CommunitiesTable)
                                           .select(u"is_verified"_s)
                                           .eq(u"id"_s, communityId)
                                           .maybeSingle()
                                           .execute());
        if (!row.ok())
            co_return row.error();
        co_return row.value() ? row.value()->value(u"is_verified"_s) : QVariant();
    });
}

QCoro::Task<supabase::Result<QString>> CommunityRepository::ownerOf(QString communityId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
        const auto owner = co_await client->from(CommunitiesTable)
                               .select(u"owner_id"_s)
                               .eq(u"id"_s, communityId)
                               .maybeSingle()
                               .execute();
        if (!owner.ok())
            co_return owner.error();
        co_return owner.value().data.toObject().value(u"owner_id"_s).toString();
    });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::markRead(QString communityId,
                                                                  QString profileId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->rpc(u"mark_community_read"_s, communityParams(communityId, profileId))
                .execute());
    });
}

QCoro::Task<supabase::Result<bool>> CommunityRepository::toggleSave(QString communityId,
                                                                    QString profileId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
        const auto result =
            co_await client
                ->rpc(u"toggle_save_community"_s, communityParams(communityId, profileId))
                .execute();
        if (!result.ok())
            co_return result.error();
        co_return result.value().data.isBool() && result.value().data.toBool();
    });
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::setImportant(QString communityId, QString profileId, bool important)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        QJsonObject change;
        change.insert(u"is_important"_s, important);
        const auto updated = rowsFrom(co_await client->from(MembersTable)
                                          .update(change)
                                          .eq(u"community_id"_s, communityId)
                                          .eq(u"user_id"_s, profileId)
                                          .select()
                                          .execute());
        if (!updated.ok())
            co_return updated.error();
        co_return int(updated.value().size());
    });
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::addOwnerMembership(QString communityId, QString profileId, bool important)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject membership;
        membership.insert(u"community_id"_s, communityId);
        membership.insert(u"user_id"_s, profileId);
        membership.insert(u"role"_s, u"owner"_s);
        membership.insert(u"status"_s, u"active"_s);
        membership.insert(u"is_important"_s, important);
        co_return doneFrom(co_await client->from(MembersTable).insert(membership).execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::memberProfiles(QString communityId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(MembersTable)
                                   .select(MemberProfileColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"status"_s, u"active"_s)
                                   .limit(MemberPreloadLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::mentionCandidates(QString communityId, int limit)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(MembersTable)
                                   .select(MemberProfileColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"status"_s, u"active"_s)
                                   .limit(limit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::pushMembers(QString communityId,
                                                                             QString me)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(MembersTable)
                                   .select(PushMemberColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .neq(u"user_id"_s, me)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::memberRows(QString communityId,
                                                                            QStringList ids)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            auto query =
                client->from(MembersTable).select(MemberColumns).eq(u"community_id"_s, communityId);
            if (!ids.isEmpty())
                query = query.in(u"user_id"_s, listOf(ids));
            co_return rowsFrom(co_await query.execute());
        });
}

QCoro::Task<supabase::Result<int>> CommunityRepository::activeMemberCount(QString communityId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const auto rows = rowsFrom(co_await client->from(MembersTable)
                                       .select(u"id"_s)
                                       .eq(u"community_id"_s, communityId)
                                       .eq(u"status"_s, u"active"_s)
                                       .execute());
        if (!rows.ok())
            co_return rows.error();
        co_return int(rows.value().size());
    });
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::memberships(QString userId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Built before the await: g++ 12 cannot keep an initializer list across one.
            const QList<supabase::Condition> either{{u"user_id"_s, u"eq"_s, userId},
                                                    {u"profile_id"_s, u"eq"_s, userId}};
            co_return rowsFrom(co_await client->from(MembersTable)
                                   .select(MembershipColumns)
                                   .orFilter(either)
                                   .eq(u"is_banned"_s, false)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QJsonValue>> CommunityRepository::inviteLink(QString communityId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId}};
        const auto answer =
            co_await client->rpc(u"community_get_or_create_invite_link"_s, arguments)
                .maybeSingle()
                .execute();
        if (!answer)
            co_return answer.error();
        co_return answer.value().data;
    });
}

} // namespace korvantis
