/*
 * Fetches and changes the rows the communities page works with: community lists, mini chats, saved
 * and important flags, ownership and memberships. Each request first takes the client from the
 * services context and answers noBackendError when there is none. Mini chats are assembled in
 * steps, the chats first, then the other participants' profiles, then the read marks, because the
 * later steps need ids found in the chats. Nothing is cached in the repository between calls. The
 * static functions at the end only describe realtime bindings and send nothing themselves.
 */
#include "data/community_page_repository.h"

#include "data/backend_results.h"
#include "data/profile_store.h"
#include "features/home/home_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Leaves out created_at, which OwnedColumns adds: the public list is ordered by member_count, the
// owned list by created_at.
const QString PublicColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, "
    "post_count, last_activity_at, community_category"_s;
const QString OwnedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, "
    "post_count, last_activity_at, created_at, community_category"_s;
const QString MiniChatColumns =
    u"id,participant_low,participant_high,last_message,last_message_type,last_message_at,"
    "last_sender_id"_s;
// The same without the last sender, for a backend that lacks that column.
const QString NarrowMiniChatColumns =
    u"id,participant_low,participant_high,last_message,last_message_type,last_message_at"_s;

// Procedure arguments are matched by name, so these keys have to equal the parameter names of both
// mark_community_read and toggle_save_community.
QJsonObject communityParams(const QString& communityId, const QString& profileId)
{
    QJsonObject params;
    params.insert(u"p_community_id"_s, communityId);
    params.insert(u"p_profile_id"_s, profileId);
    return params;
}

} // namespace

// Asks the procedure first and falls back to a plain table read only when that call fails. A
// successful call with no rows is a real answer and does not trigger the fallback. The fallback
// finds owned communities only, so communities the profile merely joined are missing from it.
QCoro::Task<supabase::Result<QVariantList>>
CommunityPageRepository::userCommunities(QString profileId)
{
    if (profileId.isEmpty())
        co_return QVariantList{};
    // Guarded, because the client is used again after the first co_await and may have been
    // destroyed during the suspension.
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Built outside the co_await: GCC 12 cannot keep an initializer list across a suspension.
    QJsonObject params;
    params.insert(u"p_profile_id"_s, profileId);
    params.insert(u"p_limit"_s, ListLimit);
    const auto viaProcedure = co_await client->rpc(u"get_launcher_communities"_s, params).execute();
    if (viaProcedure.ok())
        co_return rowsFrom(viaProcedure);
    qCWarning(lcBackend).noquote() << "get_launcher_communities failed, reading owned ones:"
                                   << viaProcedure.error().toString();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"communities"_s)
                           .select(OwnedColumns)
                           .eq(u"owner_id"_s, profileId)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .limit(ListLimit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> CommunityPageRepository::publicCommunities()
{
    // A plain pointer is enough here: it is dereferenced once, to build the request, and not
    // touched after the coroutine resumes.
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"communities"_s)
                           .select(PublicColumns)
                           .eq(u"is_public"_s, true)
                           .order(u"member_count"_s, supabase::Order::Descending)
                           .limit(ListLimit)
                           .execute());
}

// Builds the list in passes over the same rows, adding keys each time. A failed chat or profile
// read fails the whole answer, while a failed read of the read marks still returns the chats.
QCoro::Task<supabase::Result<QVariantList>> CommunityPageRepository::miniChats(QString profileId)
{
    if (profileId.isEmpty())
        co_return QVariantList{};
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();

    // A profile can stand in either participant column, so both are tested and joined with OR;
    // testing one column would lose part of the chats.
    const QList<supabase::Condition> either{{u"participant_low"_s, u"eq"_s, profileId},
                                            {u"participant_high"_s, u"eq"_s, profileId}};
    // Both attempts share the filter, order and limit and differ only in the columns. The client
    // is captured by reference, so check that it still exists before each call.
    const auto query = [&](const QString& columns) {
        return client->from(u"mini_chats"_s)
            .select(columns)
            .orFilter(either)
            .order(u"last_message_at"_s, supabase::Order::Descending)
            .limit(MiniChatLimit);
    };
    auto chats = rowsFrom(co_await query(MiniChatColumns).execute());
    // Any failure leads to the second try, not just a missing column. If the client is gone, the
    // first error is kept and returned below.
    if (!chats.ok() && client)
        chats = rowsFrom(co_await query(NarrowMiniChatColumns).execute());
    if (!chats.ok())
        co_return chats.error();
    QVariantList rows = chats.value();

    QVariantList otherIds;
    QVariantList chatIds;
    for (QVariant& entry : rows) {
        QVariantMap row = entry.toMap();
        // Stored in the row as well as collected, because the profile pass further down looks it
        // up again under other_user_id.
        const QString other = home::otherParticipant(row, profileId);
        row.insert(u"other_user_id"_s, other);
        entry = row;
        // Two chats with the same person need one profile, so each id is collected once. With at
        // most 12 chats the linear search costs little.
        if (!other.isEmpty() && !otherIds.contains(other))
            otherIds.append(other);
        chatIds.append(textOf(row, u"id"_s));
    }
    if (otherIds.isEmpty())
        co_return rows;
    QPointer<ProfileStore> store = ProfileStore::of(client);
    if (!store)
        co_return noBackendError();

    QStringList ids;
    for (const QVariant& id : std::as_const(otherIds))
        ids.append(id.toString());
    const auto profiles = co_await store->profiles(ids);
    if (!profiles.ok())
        co_return profiles.error();
    QHash<QString, QVariantMap> profileById;
    for (const QVariant& entry : profiles.value()) {
        const QVariantMap profile = entry.toMap();
        profileById.insert(textOf(profile, u"id"_s), profile);
    }
    for (QVariant& entry : rows) {
        QVariantMap row = entry.toMap();
        // A participant without a profile row gets an empty map, so the key is present either way.
        row.insert(u"other_profile"_s, profileById.value(textOf(row, u"other_user_id"_s)));
        entry = row;
    }

    // Read marks: without them (a failed read) no chat counts as unread.
    if (!client)
        co_return rows;
    // Limited to the chats just read, so the answer does not grow with the profile's whole chat
    // history.
    const auto reads = rowsFrom(co_await client->from(u"mini_chat_read_states"_s)
                                    .select(u"chat_id,last_read_at"_s)
                                    .eq(u"user_id"_s, profileId)
                                    .in(u"chat_id"_s, chatIds)
                                    .execute());
    if (!reads.ok())
        co_return rows;
    QHash<QString, QDateTime> readAt;
    for (const QVariant& entry : reads.value()) {
        const QVariantMap read = entry.toMap();
        // A mark whose time is missing or unreadable is not stored, so its chat is treated below
        // like one that has no mark.
        if (const auto time = timeOf(read.value(u"last_read_at"_s)))
            readAt.insert(textOf(read, u"chat_id"_s), *time);
    }
    for (QVariant& entry : rows) {
        QVariantMap row = entry.toMap();
        const QString id = textOf(row, u"id"_s);
        // Keeps "no mark" apart from a time: QHash::value would return an invalid QDateTime for an
        // absent chat, which the rule could take for a real mark.
        const std::optional<QDateTime> read =
            readAt.contains(id) ? std::optional<QDateTime>(readAt.value(id)) : std::nullopt;
        row.insert(u"has_unread"_s, home::miniChatHasUnread(row, read, profileId));
        entry = row;
    }
    co_return rows;
}

QCoro::Task<supabase::Result<void>> CommunityPageRepository::markRead(QString communityId,
                                                                      QString profileId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(
        co_await client->rpc(u"mark_community_read"_s, communityParams(communityId, profileId))
            .execute());
}

QCoro::Task<supabase::Result<bool>> CommunityPageRepository::toggleSave(QString communityId,
                                                                        QString profileId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto result =
        co_await client->rpc(u"toggle_save_community"_s, communityParams(communityId, profileId))
            .execute();
    if (!result.ok())
        co_return result.error();
    // An answer that is not a JSON boolean, null for instance, counts as not saved and is not
    // reported as an error.
    co_return result.value().data.isBool() && result.value().data.toBool();
}

QCoro::Task<supabase::Result<int>>
CommunityPageRepository::setImportant(QString communityId, QString profileId, bool important)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject change;
    change.insert(u"is_important"_s, important);
    // The select() after the update makes the server return the changed rows, and their number is
    // the result. No matching membership is a success with 0, so callers have to look at the count
    // as well as at ok().
    const auto updated = rowsFrom(co_await client->from(u"community_members"_s)
                                      .update(change)
                                      .eq(u"community_id"_s, communityId)
                                      .eq(u"user_id"_s, profileId)
                                      .select()
                                      .execute());
    if (!updated.ok())
        co_return updated.error();
    co_return int(updated.value().size());
}

QCoro::Task<supabase::Result<QString>> CommunityPageRepository::ownerOf(QString communityId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // With maybeSingle a missing community is no error but empty data, which the conversions below
    // turn into an empty string. Callers therefore cannot tell "not found" from "no owner".
    const auto owner = co_await client->from(u"communities"_s)
                           .select(u"owner_id"_s)
                           .eq(u"id"_s, communityId)
                           .maybeSingle()
                           .execute();
    if (!owner.ok())
        co_return owner.error();
    co_return owner.value().data.toObject().value(u"owner_id"_s).toString();
}

// A plain insert, not an upsert: if the table already holds a conflicting membership, the
// database's refusal comes back as the error.
QCoro::Task<supabase::Result<void>>
CommunityPageRepository::addOwnerMembership(QString communityId, QString profileId, bool important)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject membership;
    membership.insert(u"community_id"_s, communityId);
    membership.insert(u"user_id"_s, profileId);
    membership.insert(u"role"_s, u"owner"_s);
    membership.insert(u"status"_s, u"active"_s);
    membership.insert(u"is_important"_s, important);
    co_return doneFrom(co_await client->from(u"community_members"_s).insert(membership).execute());
}

const QString CommunityPageRepository::MiniChatMessagesTable = u"mini_chat_messages"_s;

// The empty last field means no row filter, so messages of every community match and the receiver
// has to pick out its own.
supabase::PostgresChangesFilter CommunityPageRepository::communityMessageInserts()
{
    return {u"INSERT"_s, u"public"_s, u"community_messages"_s, {}};
}

supabase::PostgresChangesFilter CommunityPageRepository::communityMessageUpdates()
{
    return {u"UPDATE"_s, u"public"_s, u"community_messages"_s, {}};
}

QList<supabase::PostgresChangesFilter>
CommunityPageRepository::miniChatBindings(const QString& profileId)
{
    // Without a profile nothing is the page's: the guest channel has no bindings.
    if (profileId.isEmpty())
        return {};
    // The server sends only the profile's inserts and updates: one binding per participant or
    // party column. It delivers no filtered deletes, so deletes come for every chat and the page
    // keeps those of its own chats.
    const QString eq = u"=eq."_s + profileId;
    // For profile p1 this gives seven bindings: four on mini_chats with filters such as
    // participant_low=eq.p1, one unfiltered for deletes, and two on the messages table for
    // sender_id and receiver_id.
    QList<supabase::PostgresChangesFilter> bindings;
    for (const QString& column : {u"participant_low"_s, u"participant_high"_s}) {
        for (const QString& event : {u"INSERT"_s, u"UPDATE"_s})
            bindings.append({event, u"public"_s, u"mini_chats"_s, column + eq});
    }
    bindings.append({u"DELETE"_s, u"public"_s, u"mini_chats"_s, {}});
    for (const QString& column : {u"sender_id"_s, u"receiver_id"_s})
        bindings.append({u"INSERT"_s, u"public"_s, MiniChatMessagesTable, column + eq});
    return bindings;
}

} // namespace korvantis
