/*
 * Reads and changes community memberships, by direct queries on the members table or through
 * stored procedures. Direct queries run inside onBackend(), which supplies the client, and their
 * answers are reduced to rows, a count or plain success. The two owner inserts share
 * insertUniqueByKey(), so sending one again does not add a second membership. Methods that return
 * a count let the caller tell "nothing matched" from success, which the void ones do not. The
 * class also builds the row-change filters and opens the preview channel that follows a user's
 * memberships.
 */
#include "data/member_repository.h"

#include "data/community_tables.h"
#include "data/keyed_insert.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The member's profile under "profile": callers never see a table's name.
QVariantMap withProfile(QVariantMap member)
{
    // take() removes the old key and hands over its value in one step. A row without "profiles"
    // still gets a "profile" key, holding an invalid QVariant.
    member.insert(u"profile"_s, member.take(u"profiles"_s));
    return member;
}

// One membership per person and community: a repeated insert stores nothing, and the row under
// the pair stands for this one when it gives the same role.
const QStringList MembershipKey{u"community_id"_s, u"user_id"_s};
// Only the role is compared on read-back. If the pair already exists with role "member", an owner
// insert hits the conflict, reads back "member" instead of "owner" and returns the original
// failure; an existing "owner" row counts as success.
const QStringList MembershipOwnerColumns{u"role"_s};

} // namespace

// The embedded "profiles" part is what withProfile() renames, so queries using these columns pass
// their rows through it.
const QString MemberRepository::Columns = u"*, profiles(id, username, avatar_url, profile_url)"_s;
// Rows read with these columns skip withProfile() and keep the embedded community under
// "communities".
const QString MemberRepository::MembershipColumns =
    u"community_id, user_id, role, status, muted, notification_level, is_banned, "
    "communities(id, name, slug, avatar_url, can_send_messages, owner_id, chat_enabled, "
    "settings, admin_ids)"_s;

QCoro::Task<supabase::Result<QVariantList>> MemberRepository::members(QString communityId,
                                                                      MemberQuery query) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Each filter below narrows the same request further. The builder's return value is
            // assigned back so that the added condition is part of what execute() sends.
            auto request =
                client->from(tables::Members).select(Columns).eq(u"community_id"_s, communityId);
            if (query.activeOnly)
                request = request.eq(u"status"_s, u"active"_s);
            // An empty list means no restriction by user, not an empty result: a caller that wants
            // nobody must not make the call.
            if (!query.userIds.isEmpty())
                request = request.in(u"user_id"_s,
                                     QVariantList(query.userIds.cbegin(), query.userIds.cend()));
            if (!query.excluding.isEmpty())
                request = request.neq(u"user_id"_s, query.excluding);
            // Zero or a negative limit leaves the request without one.
            if (query.limit > 0)
                request = request.limit(query.limit);
            auto rows = rowsFrom(co_await request.execute());
            if (!rows.ok())
                co_return rows;
            // The rows are rewritten in a copy, each map replaced by its renamed form, so order
            // and number stay as the backend sent them.
            QVariantList members = rows.value();
            for (QVariant& entry : members)
                entry = withProfile(entry.toMap());
            co_return members;
        });
}

QCoro::Task<supabase::Result<int>> MemberRepository::activeMemberCount(QString communityId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        // Only the id is selected because the rows serve for nothing but the count.
        co_return rowCountOf(co_await client->from(tables::Members)
                                 .select(u"id"_s)
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"status"_s, u"active"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MemberRepository::membership(QString communityId, QString userId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            // Status is not filtered here, so a membership that is not active is returned too;
            // callers have to look at its "status" themselves.
            auto row = singleRowFrom(co_await client->from(tables::Members)
                                         .select(Columns)
                                         .eq(u"community_id"_s, communityId)
                                         .eq(u"user_id"_s, userId)
                                         .maybeSingle()
                                         .execute());
            // An error and "no such row" both leave here as they are. The check must come before
            // the dereference below, which needs a filled optional.
            if (!row.ok() || !row.value())
                co_return row;
            co_return std::optional<QVariantMap>(withProfile(*row.value()));
        });
}

QCoro::Task<supabase::Result<QVariantList>> MemberRepository::memberships(QString userId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Built before the await: g++ 12 cannot keep an initializer list across one.
            const QList<supabase::Condition> either{{u"user_id"_s, u"eq"_s, userId},
                                                    {u"profile_id"_s, u"eq"_s, userId}};
            // The two user conditions are joined by "or", and the ban filter then applies to both.
            // Membership status is not filtered. A row whose is_banned is null does not equal
            // false and is left out.
            co_return rowsFrom(co_await client->from(tables::Members)
                                   .select(MembershipColumns)
                                   .orFilter(either)
                                   .eq(u"is_banned"_s, false)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QStringList>>
MemberRepository::activeCommunityIds(QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QStringList>> {
        // Unlike memberships(), this matches user_id alone and wants an active status, so the two
        // can name different communities for one user.
        const auto rows = rowsFrom(co_await client->from(tables::Members)
                                       .select(u"community_id"_s)
                                       .eq(u"user_id"_s, userId)
                                       .eq(u"status"_s, u"active"_s)
                                       .execute());
        if (!rows)
            co_return rows.error();
        QStringList ids;
        for (const QVariant& row : rows.value()) {
            // Rows without a usable community id are skipped, so the list can be shorter than the
            // answer.
            const QString id = textOf(row.toMap(), u"community_id"_s);
            if (!id.isEmpty())
                ids.append(id);
        }
        co_return ids;
    });
}

QCoro::Task<supabase::Result<void>> MemberRepository::addMember(QString communityId,
                                                                QString userId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    // No role or status is sent: what the new member gets is up to the procedure.
    co_return co_await callProcedure(u"community_add_member"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
MemberRepository::insertOwnerMembership(QString communityId, QString userId, QDateTime now) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // Both times come from the same `now`. They are not compared on a repeat: a second call
        // with a later `now` succeeds against the stored owner row, which keeps its first times.
        const QJsonObject row{{u"community_id"_s, communityId},
                              {u"user_id"_s, userId},
                              {u"role"_s, u"owner"_s},
                              {u"status"_s, u"active"_s},
                              {u"joined_at"_s, tables::localTime(now)},
                              {u"last_seen_at"_s, tables::localTime(now)},
                              {u"muted"_s, false}};
        co_return co_await insertUniqueByKey(client, tables::Members, row.toVariantMap(),
                                             MembershipKey, MembershipOwnerColumns);
    });
}

QCoro::Task<supabase::Result<void>>
MemberRepository::addOwnerMembership(QString communityId, QString profileId, bool important) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject membership;
        membership.insert(u"community_id"_s, communityId);
        membership.insert(u"user_id"_s, profileId);
        membership.insert(u"role"_s, u"owner"_s);
        membership.insert(u"status"_s, u"active"_s);
        membership.insert(u"is_important"_s, important);
        // The importance flag is not part of the comparison either. If the owner row already
        // exists with another flag, this succeeds and the stored flag stays; setImportant() is the
        // call that changes it.
        co_return co_await insertUniqueByKey(client, tables::Members, membership.toVariantMap(),
                                             MembershipKey, MembershipOwnerColumns);
    });
}

QCoro::Task<supabase::Result<void>> MemberRepository::setMembershipRole(QString membershipId,
                                                                        QString role) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject change{{u"role"_s, role}};
        // The row is found by the membership's own id, not by community and user. An id that
        // matches nothing is not reported, as no count is taken.
        co_return doneFrom(co_await client->from(tables::Members)
                               .update(change)
                               .eq(u"id"_s, membershipId)
                               .execute());
    });
}

QCoro::Task<supabase::Result<int>>
MemberRepository::updateActiveMembership(QString communityId, QString userId,
                                         QJsonObject values) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        // The select() after the update asks for the changed rows back, and those are what is
        // counted. Without it the reply would carry no rows. Zero means the user has no active
        // membership here.
        co_return rowCountOf(co_await client->from(tables::Members)
                                 .update(values)
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, userId)
                                 .eq(u"status"_s, u"active"_s)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>> MemberRepository::deleteActiveMembership(QString communityId,
                                                                            QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        // As with the update, select() returns the deleted rows for counting. A second call for
        // the same user finds nothing and gives 0, not an error.
        co_return rowCountOf(co_await client->from(tables::Members)
                                 .remove()
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, userId)
                                 .eq(u"status"_s, u"active"_s)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>>
MemberRepository::setImportant(QString communityId, QString profileId, bool important) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        QJsonObject change;
        change.insert(u"is_important"_s, important);
        // There is no status filter, so a membership that is not active is changed and counted as
        // well.
        co_return rowCountOf(co_await client->from(tables::Members)
                                 .update(change)
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, profileId)
                                 .select()
                                 .execute());
    });
}

QCoro::Task<supabase::Result<void>>
MemberRepository::setFavorite(QString communityId, bool favorite, QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_is_favorite"_s, favorite},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_set_favorite"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
MemberRepository::setMyNotificationLevel(QString communityId, bool muted, QString actorId) const
{
    // Despite the procedure's name, what is sent is a plain muted flag and not a level.
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_muted"_s, muted}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_set_my_notification_level"_s, arguments);
}

QCoro::Task<supabase::Result<void>> MemberRepository::clearChatForMe(QString communityId,
                                                                     QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_clear_chat_for_me"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
MemberRepository::setMemeAutoplay(QString communityId, QString userId, bool enabled) const
{
    QJsonObject values;
    values.insert(u"meme_autoplay_enabled"_s, enabled);
    // `values` is captured by reference and stays alive because this coroutine waits here until
    // the update has finished.
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(tables::Members)
                               .update(values)
                               .eq(u"community_id"_s, communityId)
                               .eq(u"user_id"_s, userId)
                               .execute());
    });
}

supabase::PostgresChangesFilter MemberRepository::memberChanges(const QString& communityId)
{
    // "*" asks for inserts, updates and deletes alike. For community "c1" the row filter reads
    // "community_id=eq.c1".
    return {u"*"_s, u"public"_s, tables::Members, u"community_id=eq."_s + communityId};
}

supabase::PostgresChangesFilter MemberRepository::membershipsOf(const QString& userId)
{
    // This follows the user's rows in all communities, not in a single one.
    return {u"*"_s, u"public"_s, tables::Members, u"user_id=eq."_s + userId};
}

QString MemberRepository::previewChannelName(const QString& communityId, const QString& userId)
{
    // Community "c1" and user "u7" give "community_preview_c1_u7", so different users get
    // different channels for the same community.
    return u"community_preview_"_s + communityId + u'_' + userId;
}

LiveChannel MemberRepository::openPreviewChannel(
    const QString& communityId, const QString& userId,
    supabase::RealtimeChannel::ChangeCallback membershipChanged) const
{
    // The channel is empty when there is no backend, and binding to it would go through a null
    // pointer. The callback is bound before the caller joins, because the join message tells the
    // server which row changes to send. The channel name holds one community but the filter only
    // the user, so the callback must expect changes from other communities.
    LiveChannel channel = openChannel(previewChannelName(communityId, userId));
    if (channel)
        channel->onPostgresChanges(membershipsOf(userId), std::move(membershipChanged));
    // LiveChannel cannot be copied: ownership passes to the caller, and dropping the returned
    // value closes the channel.
    return channel;
}

} // namespace korvantis
