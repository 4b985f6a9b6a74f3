#include "data/community_repository.h"

#include "data/profile_repository.h"
#include "data/storage_repository.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <supabase/client.h>
#include <supabase/storage.h>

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

// Local wall-clock time without an offset; the clock has milliseconds only, so the microsecond
// digits are always zero and never written.
QString localTime(const QDateTime& time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

QCoro::Task<supabase::Result<void>> callProcedure(QPointer<supabase::Client> client, QString name,
                                                  QJsonObject arguments)
{
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->rpc(name, arguments).execute());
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

QCoro::Task<supabase::Result<QVariantMap>>
CommunityRepository::previewFacts(QString communityId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QVariantMap>> {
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
    });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::membershipOf(QString communityId, QString userId, bool narrow) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            const QString columns = narrow ? u"id, status, updated_at"_s
                                           : u"id, status, updated_at, left_at, rejoin_after"_s;
            co_return rowsFrom(co_await client->from(u"community_members"_s)
                                   .select(columns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"user_id"_s, userId)
                                   .limit(1)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<bool>> CommunityRepository::hasPendingJoinRequest(QString communityId,
                                                                               QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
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
    });
}

QCoro::Task<supabase::Result<QJsonValue>> CommunityRepository::joinOrRequest(QString communityId,
                                                                             QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                    {u"p_user_id"_s, userId},
                                    {u"p_message"_s, QJsonValue::Null}};
        const auto answer =
            co_await client->rpc(u"community_join_or_request"_s, arguments).execute();
        if (!answer)
            co_return answer.error();
        co_return answer.value().data;
    });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::cancelJoinRequest(QString communityId,
                                                                           QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
        co_return doneFrom(
            co_await client->rpc(u"community_cancel_request"_s, arguments).execute());
    });
}

namespace {

const QString MembershipColumns =
    u"role, status, is_banned, muted, notification_level, is_favorite, meme_autoplay_enabled"_s;

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::settingsDetails(QString communityId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(
                co_await client->from(u"communities"_s)
                    .select(u"description, share_link, settings, owner_id, is_public, is_verified, "
                            "in_community_monetization_enabled"_s)
                    .eq(u"id"_s, communityId)
                    .maybeSingle()
                    .execute());
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::membershipDetails(QString communityId, QString userId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(u"community_members"_s)
                                        .select(MembershipColumns)
                                        .eq(u"community_id"_s, communityId)
                                        .eq(u"user_id"_s, userId)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communityMemberships(QString communityId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(u"community_members"_s)
                                   .select(u"user_id, "_s + MembershipColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QString>>
CommunityRepository::uploadAvatar(QString communityId, QString extension, QByteArray bytes) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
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
        // The object keeps its name across changes: a version in the address makes every
        // screen (and picture cache) that shows the old picture load the new one.
        QUrl url = client->storage().publicUrl(bucket, path);
        url.setQuery(u"v="_s + QString::number(services().now().toMSecsSinceEpoch()));
        co_return url.toString();
    });
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::updateProfileByProcedure(QString communityId, QString name, QString avatarUrl,
                                              QString description, QString editorId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                    {u"p_name"_s, textOrNull(name)},
                                    {u"p_avatar_url"_s, textOrNull(avatarUrl)},
                                    {u"p_description"_s, textOrNull(description)},
                                    {u"p_editor_id"_s, textOrNull(editorId)}};
        co_return doneFrom(
            co_await client->rpc(u"community_update_profile"_s, arguments).execute());
    });
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::updateProfileRow(QString communityId, QString updatedAt, QString name,
                                      QString description, QString avatarUrl, QString slug) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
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
    });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::pendingJoinRequests(QString communityId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(u"community_join_requests"_s)
                                   .select(u"id, user_id, status, created_at, message"_s)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"status"_s, u"pending"_s)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::reviewJoinRequest(QString requestId, QString action, QString reviewerId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject arguments{{u"p_request_id"_s, requestId},
                                    {u"p_action"_s, action},
                                    {u"p_note"_s, QJsonValue()},
                                    {u"p_reviewer_id"_s, textOrNull(reviewerId)}};
        co_return doneFrom(
            co_await client->rpc(u"community_review_join_request"_s, arguments).execute());
    });
}

QCoro::Task<supabase::Result<QJsonValue>>
CommunityRepository::updateSettingsByProcedure(QString communityId, QVariantMap patch,
                                               QString editorId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                    {u"p_patch"_s, QJsonObject::fromVariantMap(patch)},
                                    {u"p_editor_id"_s, textOrNull(editorId)}};
        const auto answer =
            co_await client->rpc(u"community_update_settings"_s, arguments).execute();
        if (!answer)
            co_return answer.error();
        co_return answer.value().data;
    });
}

QCoro::Task<supabase::Result<QVariant>>
CommunityRepository::storedSettings(QString communityId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QVariant>> {
        const auto row = singleRowFrom(co_await client->from(CommunitiesTable)
                                           .select(u"settings"_s)
                                           .eq(u"id"_s, communityId)
                                           .maybeSingle()
                                           .execute());
        if (!row.ok())
            co_return row.error();
        co_return row.value() ? row.value()->value(u"settings"_s) : QVariant();
    });
}

QCoro::Task<supabase::Result<int>> CommunityRepository::writeSettings(QString communityId,
                                                                      QVariantMap settings,
                                                                      QString updatedAt) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const QJsonObject change{{u"settings"_s, QJsonObject::fromVariantMap(settings)},
                                 {u"updated_at"_s, updatedAt}};
        co_return rowCountOf(co_await client->from(CommunitiesTable)
                                 .update(change)
                                 .eq(u"id"_s, communityId)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::writeVisibility(QString communityId, bool isPublic, QString updatedAt) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const QJsonObject change{{u"is_public"_s, isPublic}, {u"updated_at"_s, updatedAt}};
        co_return rowCountOf(co_await client->from(CommunitiesTable)
                                 .update(change)
                                 .eq(u"id"_s, communityId)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>> CommunityRepository::writeDropsColumn(QString communityId,
                                                                         bool allowed) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const QJsonObject change{{u"members_can_send_drops"_s, allowed}};
        co_return rowCountOf(co_await client->from(CommunitiesTable)
                                 .update(change)
                                 .eq(u"id"_s, communityId)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setLock(QString communityId,
                                                                 QString lockType, QString secret,
                                                                 QString editorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_lock_type"_s, lockType},
                                {u"p_secret"_s, secret},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return co_await callProcedure(backend(), u"community_set_lock"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::removeLock(QString communityId,
                                                                    QString editorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return co_await callProcedure(backend(), u"community_remove_lock"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setMonetization(QString communityId, bool enabled, QString editorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_enabled"_s, enabled},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return co_await callProcedure(backend(), u"community_set_monetization"_s, arguments);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::membershipRole(QString communityId, QString userId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(MembersTable)
                                        .select(u"id, role"_s)
                                        .eq(u"community_id"_s, communityId)
                                        .eq(u"user_id"_s, userId)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMembershipRole(QString membershipId,
                                                                           QString role) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject change{{u"role"_s, role}};
        co_return doneFrom(
            co_await client->from(MembersTable).update(change).eq(u"id"_s, membershipId).execute());
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::communityWithSlug(QString slug) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(CommunitiesTable)
                                        .select(u"id, slug"_s)
                                        .eq(u"slug"_s, slug)
                                        .limit(1)
                                        .maybeSingle()
                                        .execute());
        });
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
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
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
    });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setShareLink(QString communityId,
                                                                      QString link) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject values{{u"share_link"_s, link},
                                 {u"metadata"_s, QJsonObject{{u"share_link"_s, link}}}};
        co_return doneFrom(co_await client->from(CommunitiesTable)
                               .update(values)
                               .eq(u"id"_s, communityId)
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::addMember(QString communityId,
                                                                   QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
        co_return doneFrom(co_await client->rpc(u"community_add_member"_s, arguments).execute());
    });
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::insertOwnerMembership(QString communityId, QString userId, QDateTime now) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject row{{u"community_id"_s, communityId},
                              {u"user_id"_s, userId},
                              {u"role"_s, u"owner"_s},
                              {u"status"_s, u"active"_s},
                              {u"joined_at"_s, localTime(now)},
                              {u"last_seen_at"_s, localTime(now)},
                              {u"muted"_s, false}};
        co_return doneFrom(co_await client->from(MembersTable).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::activeMembers(QString communityId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            auto rows =
                rowsFrom(co_await client->from(MembersTable)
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
        });
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMemberRole(QString communityId,
                                                                       QString userId, QString role,
                                                                       QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_role"_s, role},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(backend(), u"community_set_member_role"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMemberMuted(QString communityId,
                                                                        QString userId, bool muted,
                                                                        QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_muted"_s, muted},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(backend(), u"community_set_member_muted"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::removeMember(QString communityId, QString userId, QString actorId) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(backend(), u"community_remove_member"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setMemberNickname(QString communityId, QString userId, QString nickname) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_nickname"_s, nickname}};
    co_return co_await callProcedure(backend(), u"community_set_member_nickname"_s, arguments);
}

QCoro::Task<supabase::Result<int>> CommunityRepository::writeMemberNickname(QString communityId,
                                                                            QString userId,
                                                                            QString nickname) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const QJsonObject values{{u"nickname"_s, nickname}};
        co_return rowCountOf(co_await client->from(MembersTable)
                                 .update(values)
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, userId)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::updateActiveMembership(QString communityId, QString userId,
                                            QJsonObject values) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        co_return rowCountOf(co_await client->from(MembersTable)
                                 .update(values)
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, userId)
                                 .eq(u"status"_s, u"active"_s)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>> CommunityRepository::deleteActiveMembership(QString communityId,
                                                                               QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        co_return rowCountOf(co_await client->from(MembersTable)
                                 .remove()
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, userId)
                                 .eq(u"status"_s, u"active"_s)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setFavorite(QString communityId, bool favorite, QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_is_favorite"_s, favorite},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(backend(), u"community_set_favorite"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setMyNotificationLevel(QString communityId, bool muted, QString actorId) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_muted"_s, muted}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(backend(), u"community_set_my_notification_level"_s,
                                     arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::clearChatForMe(QString communityId,
                                                                        QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(backend(), u"community_clear_chat_for_me"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setMemeAutoplay(QString communityId, QString userId, bool enabled) const
{
    QJsonObject values;
    values.insert(u"meme_autoplay_enabled"_s, enabled);
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(MembersTable)
                               .update(values)
                               .eq(u"community_id"_s, communityId)
                               .eq(u"user_id"_s, userId)
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::reportCommunity(QString communityId, QString reporterId, QString reason) const
{
    const QJsonObject row{
        {u"community_id"_s, communityId},
        {u"reporter_id"_s, reporterId.isEmpty() ? QJsonValue(QJsonValue::Null) : reporterId},
        {u"reason"_s, reason}};
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(u"community_reports"_s).insert(row).execute());
    });
}

const QString CommunityRepository::ProfileCommunityColumns =
    u"id,name,avatar_url,description,member_count,is_public"_s;

QCoro::Task<supabase::Result<QStringList>>
CommunityRepository::activeCommunityIds(QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QStringList>> {
        const auto rows = rowsFrom(co_await client->from(MembersTable)
                                       .select(u"community_id"_s)
                                       .eq(u"user_id"_s, userId)
                                       .eq(u"status"_s, u"active"_s)
                                       .execute());
        if (!rows)
            co_return rows.error();
        QStringList ids;
        for (const QVariant& row : rows.value()) {
            const QString id = textOf(row.toMap(), u"community_id"_s);
            if (!id.isEmpty())
                ids.append(id);
        }
        co_return ids;
    });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesWithIds(QStringList ids) const
{
    if (ids.isEmpty())
        co_return QVariantList();
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(ProfileCommunityColumns)
                                   .in(u"id"_s, QVariantList(ids.cbegin(), ids.cend()))
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesOwnedBy(QString ownerId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(CommunitiesTable)
                                   .select(ProfileCommunityColumns)
                                   .eq(u"owner_id"_s, ownerId)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<int>> CommunityRepository::membershipRowCount(QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        co_return rowCountOf(
            co_await client->from(MembersTable).select(u"id"_s).eq(u"user_id"_s, userId).execute());
    });
}

QList<supabase::PostgresChangesFilter>
CommunityRepository::membershipChanges(const QString& communityId)
{
    return {{u"*"_s, u"public"_s, MembersTable, u"community_id=eq."_s + communityId},
            {u"UPDATE"_s, u"public"_s, CommunitiesTable, u"id=eq."_s + communityId}};
}

bool CommunityRepository::isMemberRowChange(const supabase::ChangeEvent& event)
{
    return event.table == MembersTable;
}

supabase::PostgresChangesFilter CommunityRepository::membershipsOf(const QString& userId)
{
    return {u"*"_s, u"public"_s, MembersTable, u"user_id=eq."_s + userId};
}

} // namespace korvantis
