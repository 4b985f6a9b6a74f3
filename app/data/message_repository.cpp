/*
 * Reads and writes chat messages, saved messages, events and reports, and sets up the live
 * channels of a chat. Plain queries run inside onBackend, which passes the client to a lambda,
 * while most inserts go through insertUnderId with the columns that identify the writer's own row.
 * Pinning and the fallback for hiding both end in updateMessage, which tells whether a row was
 * changed. The channel part depends on order: openChatChannel adds its bindings in a fixed
 * sequence, and watchReactions later addresses one of them by position.
 */
#include "data/message_repository.h"

#include "data/community_repository.h"
#include "data/keyed_insert.h"
#include "data/member_repository.h"
#include "data/message_tables.h"
#include "data/reaction_repository.h"
#include "features/chat/screen/message_action_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <supabase/client.h>
#include <supabase/functions.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString SavedTable = u"saved_community_resources"_s;

// The `in` filter is given variants, so each string is converted in order; an empty list stays
// empty.
QVariantList listOf(const QStringList& values)
{
    return QVariantList(values.cbegin(), values.cend());
}

// An older backend without the procedure.
bool isMissingProcedure(const supabase::Error& error)
{
    // Missing in PostgREST's schema cache, or undefined in PostgreSQL itself; other errors must
    // not count, or a refused call would be tried again as a direct write.
    return error.code == u"PGRST202"_s || error.code == u"42883"_s;
}

// What makes a stored message the one a send wrote: who, where, what kind.
const QStringList MessageOwnerColumns{u"sender_id"_s, u"community_id"_s, u"message_type"_s};
// The counterpart for events: the community and the creator identify the row.
const QStringList EventOwnerColumns{u"community_id"_s, u"creator_id"_s};
const QStringList ReportOwnerColumns{u"reporter_id"_s};
// One saved row per person and message: a repeated restore stores nothing.
const QStringList SavedKey{u"user_id"_s, u"message_id"_s};

} // namespace

// Shared by the message reads and by insertMessage, so a name the table lacks breaks them all. The
// literals are joined as they stand, so each piece but the last must end in a comma and a space.
// hideByReadAndWrite takes deleted_for_user_ids from this list; without that column it would start
// from no stored list and overwrite the real one.
const QString MessageRepository::MessageColumns =
    u"id, community_id, sender_id, message_text, message_type, media_url, file_url, moment_id, "
    "attachment_type, storage_type, attachment_metadata, metadata, media_duration, media_size, "
    "reply_to_message_id, is_pinned, pinned_at, pinned_by, updated_at, is_edited, edited_at, "
    "original_text, text_font_family, text_font_mode, text_style_metadata, "
    "deleted_for_user_ids, is_deleted_for_everyone, is_deleted, deleted_by_admin, deleted_at, "
    "created_at, is_system_event, event_type, event_metadata, link_url, link_title, has_thread, "
    "thread_admin_only, is_forwarded, drop_type, bg_type, bg_style, quote_text, poll_question, "
    "poll_options, thumbnail_url"_s;

const QString MessageRepository::HideProcedure = u"hide_community_message_for_me"_s;

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::latestMessages(QString communityId,
                                                                              int limit)
{
    // The lambda captures by reference, which holds because its parameters are taken by value,
    // live in this coroutine's frame, and the call is awaited before the frame ends.
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Descending order makes the limit keep the newest rows, and the caller receives them
            // newest first. Rows marked is_deleted are included here, unlike in olderMessages.
            co_return rowsFrom(co_await client->from(tables::Messages)
                                   .select(MessageColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(limit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
MessageRepository::olderMessages(QString communityId, QString before, int limit)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Pages backwards by time: with messages at 1 to 5, `before` 4 and limit 2 the answer
            // is 3, 2, and passing 2 next gives 1. The comparison is strict, so the message the
            // caller already has is not repeated. A null is_deleted does not equal false in SQL,
            // so such rows are left out too.
            co_return rowsFrom(co_await client->from(tables::Messages)
                                   .select(MessageColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"is_deleted"_s, false)
                                   .lt(u"created_at"_s, before)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(limit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantMap>> MessageRepository::insertMessage(QVariantMap row)
{
    // Naming the columns brings the stored row back, with the values the backend filled in.
    co_return co_await insertUnderId(backend(), tables::Messages, std::move(row), MessageColumns,
                                     MessageOwnerColumns);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> MessageRepository::message(QString id)
{
    co_return co_await singleRowWhere(tables::Messages, MessageColumns, u"id"_s, id);
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertMessageRow(QVariantMap row)
{
    // Same insert as insertMessage, but doneFrom keeps only success or the error, for callers with
    // no use for the stored row.
    co_return doneFrom(co_await insertUnderId(backend(), tables::Messages, std::move(row),
                                              QString(), MessageOwnerColumns));
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertCommunityEvent(QVariantMap row)
{
    co_return doneFrom(co_await insertUnderId(backend(), u"community_events"_s, std::move(row),
                                              QString(), EventOwnerColumns));
}

QCoro::Task<supabase::Result<void>> MessageRepository::postReply(QString communityId,
                                                                 QString senderId, QString text,
                                                                 QDateTime createdAt)
{
    // The time is converted to UTC first so that its text ends in Z: 12:00 at UTC+02:00 is sent as
    // 10:00:00.000Z. Local time would be written without an offset, and the database would read it
    // in its own zone.
    const QVariantMap row{
        {u"community_id"_s, communityId},
        {u"sender_id"_s, senderId},
        {u"message_text"_s, text},
        {u"message_type"_s, u"text"_s},
        {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
    };
    co_return doneFrom(
        co_await insertUnderId(backend(), tables::Messages, row, QString(), MessageOwnerColumns));
}

QCoro::Task<supabase::Result<bool>> MessageRepository::updateMessage(QString messageId,
                                                                     QJsonObject update)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
        // Selecting the id returns the rows that were changed, since an update matching none is no
        // error: one row gives true, an empty list false.
        const auto rows = rowsFrom(co_await client->from(tables::Messages)
                                       .update(update)
                                       .eq(u"id"_s, messageId)
                                       .select(u"id"_s)
                                       .execute());
        if (!rows.ok())
            co_return rows.error();
        co_return !rows.value().isEmpty();
    });
}

QCoro::Task<supabase::Result<bool>> MessageRepository::hideForUser(QString messageId,
                                                                   QString userId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
        QJsonObject arguments;
        // The keys must equal the procedure's parameter names, as PostgREST uses them to find the
        // function.
        arguments.insert(u"p_message_id"_s, messageId);
        arguments.insert(u"p_user_id"_s, userId);
        const auto answer = co_await client->rpc(HideProcedure, arguments).execute();
        // An answer that is not a JSON boolean counts as false, that is, as not hidden.
        if (answer.ok())
            co_return answer.value().data.toBool(false);
        if (!isMissingProcedure(answer.error()))
            co_return answer.error();
        co_return co_await hideByReadAndWrite(messageId, userId);
    });
}

QCoro::Task<supabase::Result<bool>> MessageRepository::hideByReadAndWrite(QString messageId,
                                                                          QString userId)
{
    // Read first because the update replaces the whole list; writing the new user alone would show
    // the message again to those who had hidden it.
    const auto stored =
        co_await singleRowWhere(tables::Messages, MessageColumns, u"id"_s, messageId);
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return false;
    QJsonObject update;
    update.insert(u"deleted_for_user_ids"_s,
                  QJsonArray::fromVariantList(chat::hiddenForWith(
                      stored.value()->value(u"deleted_for_user_ids"_s), userId)));
    // The result is again whether a row took the write, so a message deleted since the read gives
    // false.
    co_return co_await updateMessage(messageId, update);
}

QCoro::Task<supabase::Result<void>> MessageRepository::updatePin(QString messageId,
                                                                 QJsonObject values)
{
    // False is an ordinary answer of updateMessage but an error here, so callers of a pin need to
    // check only ok().
    const auto updated = co_await updateMessage(messageId, values);
    if (!updated.ok())
        co_return updated.error();
    // The row's policies hide it from this user, or it is gone.
    if (!updated.value())
        co_return supabase::Error::make(supabase::ErrorKind::Server,
                                        u"the message was not updated"_s);
    co_return supabase::Result<void>();
}

QCoro::Task<supabase::Result<void>> MessageRepository::saveMessage(QJsonObject row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // The conflict columns make a repeated save update the row of that user and message
        // instead of adding another.
        co_return doneFrom(
            co_await client->from(SavedTable).upsert(row, u"user_id, message_id"_s).execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::savedMessagesOf(QStringList userIds)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Rows of all the given users come in one list by saving time, latest first, not
            // grouped by user.
            co_return rowsFrom(co_await client->from(SavedTable)
                                   .select(u"*"_s)
                                   .in(u"user_id"_s, listOf(userIds))
                                   .order(u"saved_at"_s, supabase::Order::Descending)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<void>> MessageRepository::deleteSavedMessage(QString id)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // The id filter is what confines the delete to one row; without it the request would
        // address the whole table.
        co_return doneFrom(co_await client->from(SavedTable).remove().eq(u"id"_s, id).execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::restoreSavedMessage(QJsonObject row)
{
    // Matched by user and message, not by id, so a message saved again in the meantime counts as
    // already restored. saveMessage would overwrite that row instead.
    co_return co_await insertUniqueByKey(backend(), SavedTable, row.toVariantMap(), SavedKey,
                                         QStringList());
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertReport(QJsonObject row)
{
    co_return doneFrom(co_await insertUnderId(backend(), u"user_reports"_s, row.toVariantMap(),
                                              QString(), ReportOwnerColumns));
}

QCoro::Task<supabase::Result<void>> MessageRepository::invokePush(QJsonObject body)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->functions().invoke(u"push-notification"_s, body));
    });
}

// Clients meet on a channel by its exact name, so changing the prefix would cut them off from
// clients still using the old one.
QString MessageRepository::chatChannelName(const QString& communityId)
{
    return u"community_messages_"_s + communityId;
}

// Event names are compared as text; sender and listener should both take them from here.
QString MessageRepository::newMessageEvent()
{
    return u"new_message"_s;
}

QString MessageRepository::deletedEvent()
{
    return u"message_deleted_everyone"_s;
}

LiveChannel MessageRepository::openChatChannel(const QString& communityId,
                                               ChatChannelHandlers handlers) const
{
    LiveChannel channel = openChannel(chatChannelName(communityId));
    // An empty channel is returned before any binding is added, so callers have to test the
    // result.
    if (!channel)
        return channel;
    // Realtime's filter form, column=eq.value: for community "c1" it reads community_id=eq.c1.
    const QString ofCommunity = u"community_id=eq."_s + communityId;
    // These take binding positions 0, 1 and 2. The handler is copied each time, not moved, because
    // all three bindings need it.
    for (const QString& event : {u"INSERT"_s, u"DELETE"_s, u"UPDATE"_s})
        channel->onPostgresChanges({event, u"public"_s, tables::Messages, ofCommunity},
                                   handlers.messageChanged);
    // Position 3, the one watchReactions changes. A binding added before this line would shift it,
    // so new ones belong after it.
    channel->onPostgresChanges(ReactionRepository::reactionChanges(handlers.reactionMessageIds),
                               std::move(handlers.reactionChanged));
    channel->onPostgresChanges(MemberRepository::memberChanges(communityId),
                               std::move(handlers.memberChanged));
    channel->onPostgresChanges(CommunityRepository::rowUpdates(communityId),
                               std::move(handlers.communityChanged));
    return channel;
}

// Swaps only the filter, so the handler given to openChatChannel stays in place while the watched
// messages change. The channel must come from openChatChannel, as the position means nothing on
// another one; an empty channel is ignored.
void MessageRepository::watchReactions(const LiveChannel& channel, const QStringList& messageIds)
{
    // The reaction binding follows the three message bindings.
    constexpr qsizetype ReactionBinding = 3;
    if (channel)
        channel->setChangesFilter(ReactionBinding,
                                  ReactionRepository::reactionChanges(messageIds).filter);
}

QString MessageRepository::typingChannelName(const QString& communityId)
{
    return u"typing:community_"_s + communityId;
}

QString MessageRepository::typingEvent()
{
    return u"typing"_s;
}

// No table changes are bound here; the caller gets the channel as openChannel returns it, possibly
// empty.
LiveChannel MessageRepository::openTypingChannel(const QString& communityId) const
{
    return openChannel(typingChannelName(communityId));
}

// No row filter is set, so inserts of every community match, and a listener must look at
// community_id itself.
supabase::PostgresChangesFilter MessageRepository::messageInserts()
{
    return {u"INSERT"_s, u"public"_s, tables::Messages, {}};
}

supabase::PostgresChangesFilter MessageRepository::messageUpdates()
{
    return {u"UPDATE"_s, u"public"_s, tables::Messages, {}};
}

} // namespace korvantis
