#include "data/chat_repository.h"

#include "data/backend_results.h"
#include "data/profile_store.h"
#include "data/saved_account_lookup.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

const QString MessagesTable = u"community_messages"_s;
const QString ReactionsTable = u"community_message_reactions"_s;
const QString AccountColumns = u"id, profile_id, auth_user_id, user_id"_s;
const QString MemberColumns =
    u"user_id, id, role, muted, notification_level, status, meme_autoplay_enabled, profiles(id)"_s;

QVariantList listOf(const QStringList& ids)
{
    QVariantList out;
    out.reserve(ids.size());
    for (const QString& id : ids)
        out.append(id);
    return out;
}

} // namespace

const QString ChatRepository::MessageColumns =
    u"id, community_id, sender_id, message_text, message_type, media_url, file_url, moment_id, "
    "attachment_type, storage_type, attachment_metadata, metadata, media_duration, media_size, "
    "reply_to_message_id, is_pinned, pinned_at, pinned_by, updated_at, is_edited, edited_at, "
    "original_text, text_font_family, text_font_mode, text_style_metadata, "
    "deleted_for_user_ids, is_deleted_for_everyone, is_deleted, deleted_by_admin, deleted_at, "
    "created_at, is_system_event, event_type, event_metadata, link_url, link_title, has_thread, "
    "thread_admin_only, is_forwarded, drop_type, bg_type, bg_style, quote_text, poll_question, "
    "poll_options, thumbnail_url"_s;

QString ChatRepository::sessionUserId() const
{
    return korvantis::sessionUserId(m_services.backend());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::latestMessages(QString communityId,
                                                                           int limit)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(MessagesTable)
                           .select(MessageColumns)
                           .eq(u"community_id"_s, communityId)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .limit(limit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::olderMessages(QString communityId,
                                                                          QString before, int limit)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(MessagesTable)
                           .select(MessageColumns)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"is_deleted"_s, false)
                           .lt(u"created_at"_s, before)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .limit(limit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantMap>> ChatRepository::insertMessage(QVariantMap row,
                                                                         QString returning)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto stored = singleRowFrom(co_await client->from(MessagesTable)
                                          .insert(QJsonObject::fromVariantMap(row))
                                          .select(returning)
                                          .single()
                                          .execute());
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return supabase::Error::make(supabase::ErrorKind::Server,
                                        u"the insert returned no row"_s);
    co_return *stored.value();
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> ChatRepository::message(QString id)
{
    co_return co_await singleRowWhere(m_services.backend(), MessagesTable, MessageColumns, u"id"_s,
                                      id);
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::mentionCandidates(QString communityId,
                                                                              int limit)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(u"user_id, profiles(id, username, avatar_url, profile_url)"_s)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"status"_s, u"active"_s)
                           .limit(limit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::pushMembers(QString communityId,
                                                                        QString me)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(u"user_id, muted, notification_level, status"_s)
                           .eq(u"community_id"_s, communityId)
                           .neq(u"user_id"_s, me)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::recentPresence(QStringList ids,
                                                                           QString since)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"user_presence"_s)
                           .select(u"user_id, online, current_chat_id, last_seen"_s)
                           .in(u"user_id"_s, listOf(ids))
                           .gte(u"last_seen"_s, since)
                           .execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::invokePush(QJsonObject body)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->functions().invoke(u"push-notification"_s, body));
}

QList<supabase::PostgresChangesFilter> ChatRepository::messageChanges(const QString& communityId)
{
    QList<supabase::PostgresChangesFilter> out;
    for (const QString& event : {u"INSERT"_s, u"DELETE"_s, u"UPDATE"_s})
        out.append({event, u"public"_s, MessagesTable, u"community_id=eq."_s + communityId});
    return out;
}

supabase::PostgresChangesFilter ChatRepository::reactionChanges(const QStringList& messageIds)
{
    // Plain ids go as they are; any other is quoted, so that no id can split the list.
    static const QRegularExpression plain(u"^[A-Za-z0-9_.:-]+$"_s);
    QStringList quoted;
    quoted.reserve(messageIds.size());
    for (QString id : messageIds) {
        if (plain.match(id).hasMatch())
            quoted.append(id);
        else
            quoted.append(u'"' + id.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s) + u'"');
    }
    return {u"*"_s, u"public"_s, ReactionsTable, u"message_id=in.("_s + quoted.join(u',') + u')'};
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::reactionsOf(QStringList messageIds)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Bounded: a message flooded with reactions costs one bounded read, oldest rows first.
    co_return rowsFrom(co_await client->from(ReactionsTable)
                           .select(u"id, message_id, emoji, user_id"_s)
                           .in(u"message_id"_s, listOf(messageIds))
                           .order(u"created_at"_s)
                           .order(u"id"_s)
                           .limit(ReactionRowsPerMessage * messageIds.size())
                           .execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::addReaction(QString messageId, QString userId,
                                                                QString emoji)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const QJsonObject row{
        {u"message_id"_s, messageId}, {u"user_id"_s, userId}, {u"emoji"_s, emoji}};
    co_return doneFrom(co_await client->from(ReactionsTable).insert(row).execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::removeReaction(QString messageId,
                                                                   QString userId, QString emoji)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->from(ReactionsTable)
                           .remove()
                           .eq(u"message_id"_s, messageId)
                           .eq(u"user_id"_s, userId)
                           .eq(u"emoji"_s, emoji)
                           .execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::updatePin(QString messageId, QJsonObject values)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto rows = rowsFrom(co_await client->from(MessagesTable)
                                   .update(values)
                                   .eq(u"id"_s, messageId)
                                   .select(u"id"_s)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    // The row's policies hide it from this user, or it is gone.
    if (rows.value().isEmpty())
        co_return supabase::Error::make(supabase::ErrorKind::Server,
                                        u"the message was not updated"_s);
    co_return supabase::Result<void>();
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::memberProfiles(QString communityId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(u"user_id, profiles(id, username, avatar_url, profile_url)"_s)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"status"_s, u"active"_s)
                           .limit(MemberPreloadLimit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::profiles(QStringList ids)
{
    QPointer<ProfileStore> store = ProfileStore::of(m_services.backend());
    if (!store)
        co_return noBackendError();
    co_return co_await store->profiles(ids);
}

QCoro::Task<supabase::Result<QStringList>> ChatRepository::verifiedPartners(QStringList ids)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto rows = rowsFrom(co_await client->from(u"creator_partner_programs"_s)
                                   .select(u"creator_id"_s)
                                   .in(u"creator_id"_s, listOf(ids))
                                   .eq(u"verified_badge"_s, true)
                                   .eq(u"is_active"_s, true)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    QStringList out;
    for (const QVariant& row : rows.value())
        out.append(textOf(row.toMap(), u"creator_id"_s).trimmed());
    co_return out;
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> ChatRepository::profile(QString id)
{
    QPointer<ProfileStore> store = ProfileStore::of(m_services.backend());
    if (!store)
        co_return noBackendError();
    co_return co_await store->profile(id);
}

QCoro::Task<supabase::Result<int>> ChatRepository::activeMemberCount(QString communityId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto rows = rowsFrom(co_await client->from(u"community_members"_s)
                                   .select(u"id"_s)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"status"_s, u"active"_s)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    co_return int(rows.value().size());
}

QCoro::Task<supabase::Result<QVariant>> ChatRepository::communityVerified(QString communityId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto row = singleRowFrom(co_await client->from(u"communities"_s)
                                       .select(u"is_verified"_s)
                                       .eq(u"id"_s, communityId)
                                       .maybeSingle()
                                       .execute());
    if (!row.ok())
        co_return row.error();
    co_return row.value() ? row.value()->value(u"is_verified"_s) : QVariant();
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::accountsLinkedTo(QString profileId,
                                                                             QString authUserId)
{
    QList<supabase::Condition> either;
    if (!profileId.isEmpty())
        either.append({u"profile_id"_s, u"eq"_s, profileId});
    if (!authUserId.isEmpty())
        either.append({u"auth_user_id"_s, u"eq"_s, authUserId});
    if (either.isEmpty())
        co_return QVariantList{};
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"user_accounts"_s)
                           .select(AccountColumns)
                           .orFilter(either)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::accountsNaming(QStringList ids)
{
    if (ids.isEmpty())
        co_return QVariantList{};
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const QVariantList values = listOf(ids);
    const QList<supabase::Condition> either{{u"id"_s, u"in"_s, values},
                                            {u"profile_id"_s, u"in"_s, values},
                                            {u"auth_user_id"_s, u"in"_s, values},
                                            {u"user_id"_s, u"in"_s, values}};
    co_return rowsFrom(co_await client->from(u"user_accounts"_s)
                           .select(AccountColumns)
                           .orFilter(either)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantMap>> ChatRepository::community(QString communityId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto answer = co_await client->from(u"communities"_s)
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
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::memberRows(QString communityId,
                                                                       QStringList ids)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    auto query = client->from(u"community_members"_s)
                     .select(MemberColumns)
                     .eq(u"community_id"_s, communityId);
    if (!ids.isEmpty())
        query = query.in(u"user_id"_s, listOf(ids));
    co_return rowsFrom(co_await query.execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::insertMessageRow(QVariantMap row)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(
        co_await client->from(MessagesTable).insert(QJsonObject::fromVariantMap(row)).execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::insertCommunityEvent(QVariantMap row)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->from(u"community_events"_s)
                           .insert(QJsonObject::fromVariantMap(row))
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::threadComments(QString messageId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"message_threads"_s)
                           .select(u"*, profiles:sender_id(username, avatar_url)"_s)
                           .eq(u"message_id"_s, messageId)
                           .order(u"created_at"_s, supabase::Order::Ascending)
                           .execute());
}

QCoro::Task<supabase::Result<void>> ChatRepository::insertThreadComment(QJsonObject row)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->from(u"message_threads"_s).insert(row).execute());
}

QCoro::Task<supabase::Result<QVariantList>> ChatRepository::markThread(QString messageId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const QJsonObject mark{{u"has_thread"_s, true}};
    co_return rowsFrom(co_await client->from(MessagesTable)
                           .update(mark)
                           .eq(u"id"_s, messageId)
                           .select(u"id"_s)
                           .execute());
}

} // namespace korvantis::chat
