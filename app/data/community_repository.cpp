/*
 * Reads, searches, creates and edits rows of the communities table and opens the home page's
 * realtime channel. Most methods hand onBackend a lambda that builds one request from the client
 * it receives and converts the answer to rows, a single row, a count or plain success. Creation
 * goes through newCommunityRow, which lays out the row, and insertCommunity, which stores it and
 * returns the id. The column lists decide which keys a caller finds in each kind of row, so
 * dropping a column affects every reader of that list.
 */
#include "data/community_repository.h"

#include "data/community_tables.h"
#include "data/keyed_insert.h"
#include "data/member_repository.h"
#include "data/message_repository.h"
#include "utils/logging.h"

#include <QJsonArray>
#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The in() filter is given a list of variants, so each string is wrapped in one.
QVariantList listOf(const QStringList& values)
{
    return QVariantList(values.cbegin(), values.cend());
}

// The keys are the parameter names of the procedures behind markRead and toggleSave and have to
// change together with them.
QJsonObject communityParams(const QString& communityId, const QString& profileId)
{
    QJsonObject params;
    params.insert(u"p_community_id"_s, communityId);
    params.insert(u"p_profile_id"_s, profileId);
    return params;
}

// Sends empty text as JSON null instead of "", so the procedure can tell "nothing given" from a
// value.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Passed by insertCommunity to insertUnderId next to the key column. It is built once out here, so
// no initializer list is needed inside that coroutine.
const QStringList CommunityOwnerColumns{u"owner_id"_s};

} // namespace

const QString CommunityRepository::Columns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, community_category"_s;
// Columns plus created_at, the column the owned-communities fallback sorts by.
const QString CommunityRepository::OwnedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, created_at, community_category"_s;
// Carries is_public and is_verified where Columns has community_category, so a search hit has no
// category key.
const QString CommunityRepository::SearchColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, is_public, is_verified"_s;
const QString CommunityRepository::VerifiedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, is_public, "
    "is_verified, card_asset"_s;
// Has no owner_id: a caller of communityWhere who needs the owner has to ask ownerOf or
// previewFacts.
const QString CommunityRepository::LinkColumns =
    u"id, name, slug, description, avatar_url, member_count, is_public, is_verified, card_asset"_s;
// Has no id, so callers of communitiesByName can match the rows to their request by name only.
const QString CommunityRepository::NameColumns = u"name,avatar_url"_s;

// Tries the procedure and, only if that call fails, reads the communities the profile owns. An
// empty but successful answer is returned as it is. The fallback does not include communities the
// profile has merely joined.
QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::userCommunities(QString profileId)
{
    if (profileId.isEmpty())
        co_return QVariantList{};
    // The task is awaited here and not passed on directly: the lambda captures profileId by
    // reference, and both the lambda and this frame have to stay alive until the inner coroutine
    // is done. The other methods that capture parameters this way depend on the same pattern.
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
            // The client may have gone away while the procedure ran, so it is tested again before
            // its second use.
            if (!client)
                co_return noBackendError();
            co_return rowsFrom(co_await client->from(tables::Communities)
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
            co_return rowsFrom(co_await client->from(tables::Communities)
                                   .select(Columns)
                                   .eq(u"is_public"_s, true)
                                   .order(u"member_count"_s, supabase::Order::Descending)
                                   .limit(ListLimit)
                                   .execute());
        });
}

// No order is requested, so when more than VerifiedLimit communities are verified, which of them
// come back is up to the database.
QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::verifiedCommunities() const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(tables::Communities)
                                   .select(VerifiedColumns)
                                   .eq(u"is_verified"_s, true)
                                   .limit(VerifiedLimit)
                                   .execute());
        });
}

// The pattern goes to ilike unchanged, so case is ignored and wildcards are the caller's to add:
// "%art%" finds "Smart Homes", while "art" finds only a community whose whole name is "art" in any
// case.
QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesNamed(QString pattern) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(tables::Communities)
                                   .select(SearchColumns)
                                   .ilike(u"name"_s, pattern)
                                   .limit(SearchLimit)
                                   .execute());
        });
}

// Unlike communitiesNamed this compares whole names exactly, case included. Names without a
// community are simply absent from the answer, and a name shared by several communities yields
// several rows.
QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesByName(QStringList names) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(tables::Communities)
                                   .select(NameColumns)
                                   .in(u"name"_s, listOf(names))
                                   .execute());
        });
}

// No coroutine itself, it returns the task of singleRowWhere. That task can outlive this call and
// its parameters, so singleRowWhere has to keep its own copies of whatever it reads after
// suspending.
QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::communityWhere(QString column, QString value) const
{
    return singleRowWhere(tables::Communities, LinkColumns, column, value);
}

// Selects all columns, since select() names none. A community that does not exist is an error here
// because of single(), whereas ownerOf answers it with an empty string.
QCoro::Task<supabase::Result<QVariantMap>> CommunityRepository::community(QString communityId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QVariantMap>> {
        const auto answer = co_await client->from(tables::Communities)
                                .select()
                                .eq(u"id"_s, communityId)
                                .single()
                                .execute();
        if (!answer.ok())
            co_return answer.error();
        // Converting another JSON type to an object would silently give an empty map, which a
        // caller could take for a community without values.
        if (!answer.value().data.isObject())
            co_return supabase::Error::make(supabase::ErrorKind::Server,
                                            u"the community row is not an object"_s);
        co_return answer.value().data.toObject().toVariantMap();
    });
}

// Has three outcomes: an error when the read failed, an invalid QVariant when there is no such
// community, and otherwise the column's value. Callers that convert straight to bool merge "not
// found" with "not verified".
QCoro::Task<supabase::Result<QVariant>>
CommunityRepository::communityVerified(QString communityId) const
{
    const auto row =
        co_await singleRowWhere(tables::Communities, u"is_verified"_s, u"id"_s, communityId);
    if (!row.ok())
        co_return row.error();
    co_return row.value() ? row.value()->value(u"is_verified"_s) : QVariant();
}

// With maybeSingle a missing row gives empty data, not an error, and the chain of conversions
// turns that into "". An owner_id of null ends the same way.
QCoro::Task<supabase::Result<QString>> CommunityRepository::ownerOf(QString communityId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
        const auto owner = co_await client->from(tables::Communities)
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
                                                                  QString profileId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->rpc(u"mark_community_read"_s, communityParams(communityId, profileId))
                .execute());
    });
}

// The new state is whatever the procedure reports; the client does not work it out. Anything but a
// JSON boolean is read as false.
QCoro::Task<supabase::Result<bool>> CommunityRepository::toggleSave(QString communityId,
                                                                    QString profileId) const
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

// Returns the procedure's data as raw JSON without checking its shape, so the caller has to handle
// null as well as the form the link comes in.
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
        const auto answer = co_await client->from(tables::Communities)
                                .select(u"owner_id, is_public, is_verified"_s)
                                .eq(u"id"_s, communityId)
                                .single()
                                .execute();
        // Goes through singleRowFrom, whose success may still hold no row. That case becomes
        // NotFound below, so a successful answer from this method always carries a row.
        const auto row = singleRowFrom(answer);
        if (!row.ok())
            co_return row.error();
        if (!row.value())
            co_return supabase::Error::make(supabase::ErrorKind::NotFound, u"no such community"_s);
        co_return *row.value();
    });
}

// Every argument but the community id passes through textOrNull. An empty description therefore
// reaches the procedure as null, and what null does to the stored value is decided there;
// updateProfileRow, in contrast, writes an empty description as it is.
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

// Writes the row directly and returns how many rows changed. A result of 0 is not an error: no row
// with that id was updated, so callers have to check the count.
QCoro::Task<supabase::Result<int>>
CommunityRepository::updateProfileRow(QString communityId, QString updatedAt, QString name,
                                      QString description, QString avatarUrl, QString slug) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        // The time and the description are written on each call, so an empty description clears
        // the stored one. Name, picture and slug are added only when given. With only avatarUrl
        // "a.png" filled in besides these two, four columns change: updated_at, description,
        // avatar_url and cover_url.
        QJsonObject change{{u"updated_at"_s, updatedAt}, {u"description"_s, description}};
        if (!name.isEmpty())
            change.insert(u"name"_s, name);
        if (!avatarUrl.isEmpty()) {
            // One picture serves both columns, so a new avatar also replaces the cover.
            change.insert(u"avatar_url"_s, avatarUrl);
            change.insert(u"cover_url"_s, avatarUrl);
        }
        if (!slug.isEmpty())
            change.insert(u"slug"_s, slug);
        const auto updated = rowsFrom(co_await client->from(tables::Communities)
                                          .update(change)
                                          .eq(u"id"_s, communityId)
                                          .select(u"id"_s)
                                          .execute());
        if (!updated.ok())
            co_return updated.error();
        co_return int(updated.value().size());
    });
}

// Answers whether a slug is taken and by which community: no match gives an empty optional. The id
// is selected too, so a caller can recognise the community it is editing.
QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::communityWithSlug(QString slug) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            // maybeSingle treats several rows as an error. The limit of 1 keeps duplicate slugs
            // from causing that, and one of them is returned.
            co_return singleRowFrom(co_await client->from(tables::Communities)
                                        .select(u"id, slug"_s)
                                        .eq(u"slug"_s, slug)
                                        .limit(1)
                                        .maybeSingle()
                                        .execute());
        });
}

// Only builds the map and sends nothing. It sets no id, which is left to insertUnderId, and takes
// the time as a parameter, so the same input and time describe the same row.
QVariantMap CommunityRepository::newCommunityRow(const NewCommunity& community,
                                                 const QDateTime& now)
{
    // The counters start as if the owner had already joined: one member, no posts. The creation
    // time doubles as the last activity, so a new community has a value to sort by before its
    // first message.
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
        {u"last_activity_at"_s, tables::localTime(now)},
        {u"status"_s, u"active"_s},
        {u"metadata"_s, QVariantMap{}},
    };
    // Optional values are left out when empty, so the column keeps its database default instead of
    // storing an empty string. The card and group below follow the same rule.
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

// Stores the row under the key column id and reads the id back from the stored row, so the caller
// gets the key actually in use. Only a community row is passed on here; no membership for the
// owner is part of it.
QCoro::Task<supabase::Result<QString>> CommunityRepository::insertCommunity(NewCommunity community,
                                                                            QDateTime now) const
{
    const auto stored =
        co_await insertUnderId(backend(), tables::Communities, newCommunityRow(community, now),
                               u"id"_s, CommunityOwnerColumns);
    if (!stored.ok())
        co_return stored.error();
    co_return stored.value().value(u"id"_s).toString();
}

// Puts the link both in its own column and inside metadata. The metadata value is set as a whole,
// not merged, so afterwards it holds share_link alone; newCommunityRow starts it as an empty map.
// An id that matches no row still counts as success, since no rows are asked back.
QCoro::Task<supabase::Result<void>> CommunityRepository::setShareLink(QString communityId,
                                                                      QString link) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject values{{u"share_link"_s, link},
                                 {u"metadata"_s, QJsonObject{{u"share_link"_s, link}}}};
        co_return doneFrom(co_await client->from(tables::Communities)
                               .update(values)
                               .eq(u"id"_s, communityId)
                               .execute());
    });
}

const QString CommunityRepository::ProfileCommunityColumns =
    u"id,name,avatar_url,description,member_count,is_public"_s;

// An empty list is answered without a request, as no id can match. The rows come in no fixed order
// and unknown ids are left out, so callers should match by id and not by position.
QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesWithIds(QStringList ids) const
{
    if (ids.isEmpty())
        co_return QVariantList();
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(tables::Communities)
                                   .select(ProfileCommunityColumns)
                                   .in(u"id"_s, QVariantList(ids.cbegin(), ids.cend()))
                                   .execute());
        });
}

// Neither a limit nor an order is set, unlike the fallback in userCommunities, which sorts by
// creation time and stops at ListLimit.
QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::communitiesOwnedBy(QString ownerId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(tables::Communities)
                                   .select(ProfileCommunityColumns)
                                   .eq(u"owner_id"_s, ownerId)
                                   .execute());
        });
}

// An id narrows the binding to one row, "c1" giving the filter id=eq.c1. An empty id leaves the
// filter empty, and updates of every community arrive; openHomeChannel uses it that way.
supabase::PostgresChangesFilter CommunityRepository::rowUpdates(const QString& communityId)
{
    return {u"UPDATE"_s, u"public"_s, tables::Communities,
            communityId.isEmpty() ? QString() : u"id=eq."_s + communityId};
}

// Each profile gets a channel name of its own, such as home_community_messages_p1 for p1, and all
// runs without a profile share the guest name.
QString CommunityRepository::homeChannelName(const QString& profileId)
{
    return u"home_community_messages_"_s + (profileId.isEmpty() ? u"guest"_s : profileId);
}

// Opens the channel and attaches the handlers before handing it back. Realtime bindings are sent
// when a channel joins, so they have to be in place before it is subscribed. The handlers are
// taken by value and moved into the channel, which keeps them after this call returns.
LiveChannel CommunityRepository::openHomeChannel(const QString& profileId,
                                                 HomeChannelHandlers handlers) const
{
    LiveChannel channel = openChannel(homeChannelName(profileId));
    // An empty channel is passed back as it is and the handlers are dropped, so callers have to
    // test the result before using it.
    if (!channel)
        return channel;
    channel->onPostgresChanges(MessageRepository::messageInserts(),
                               std::move(handlers.messageInserted));
    channel->onPostgresChanges(MessageRepository::messageUpdates(),
                               std::move(handlers.messageUpdated));
    channel->onPostgresChanges(rowUpdates(), std::move(handlers.communityUpdated));
    // A guest has no memberships to follow, and an empty id would make a meaningless filter. The
    // membershipChanged handler then goes unused.
    if (!profileId.isEmpty())
        channel->onPostgresChanges(MemberRepository::membershipsOf(profileId),
                                   std::move(handlers.membershipChanged));
    return channel;
}

} // namespace korvantis
