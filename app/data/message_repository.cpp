#include "data/message_repository.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/community_repository.h"
#include "data/like_pattern.h"
#include "data/member_repository.h"
#include "data/moment_repository.h"
#include "data/presence_repository.h"
#include "data/profile_repository.h"
#include "features/chat/message_action_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <supabase/client.h>
#include <supabase/functions.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString MessagesTable = u"community_messages"_s;
const QString ReactionsTable = u"community_message_reactions"_s;
const QString ThreadsTable = u"message_threads"_s;
const QString SavedTable = u"saved_community_resources"_s;

QVariantList listOf(const QStringList& values)
{
    return QVariantList(values.cbegin(), values.cend());
}

// An older backend without the procedure.
bool isMissingProcedure(const supabase::Error& error)
{
    return error.code == u"PGRST202"_s || error.code == u"42883"_s;
}

} // namespace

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
const QString MessageRepository::SearchColumns = u"id, message_text, sender_id, created_at"_s;
const QString MessageRepository::SharedContentColumns =
    u"id, community_id, message_text, message_type, media_url, file_url, attachment_type, "
    "attachment_metadata, created_at, sender_id"_s;

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::latestMessages(QString communityId,
                                                                              int limit)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(MessagesTable)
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
            co_return rowsFrom(co_await client->from(MessagesTable)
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
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QVariantMap>> {
        const auto stored = singleRowFrom(co_await client->from(MessagesTable)
                                              .insert(QJsonObject::fromVariantMap(row))
                                              .select(MessageColumns)
                                              .single()
                                              .execute());
        if (!stored.ok())
            co_return stored.error();
        if (!stored.value())
            co_return supabase::Error::make(supabase::ErrorKind::Server,
                                            u"the insert returned no row"_s);
        co_return *stored.value();
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> MessageRepository::message(QString id)
{
    co_return co_await singleRowWhere(MessagesTable, MessageColumns, u"id"_s, id);
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertMessageRow(QVariantMap row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(MessagesTable)
                               .insert(QJsonObject::fromVariantMap(row))
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertCommunityEvent(QVariantMap row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(u"community_events"_s)
                               .insert(QJsonObject::fromVariantMap(row))
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::postReply(QString communityId,
                                                                 QString senderId, QString text,
                                                                 QDateTime createdAt)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject row{
            {u"community_id"_s, communityId},
            {u"sender_id"_s, senderId},
            {u"message_text"_s, text},
            {u"message_type"_s, u"text"_s},
            {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
        };
        co_return doneFrom(co_await client->from(MessagesTable).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<bool>> MessageRepository::updateMessage(QString messageId,
                                                                     QJsonObject update)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
        const auto rows = rowsFrom(co_await client->from(MessagesTable)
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
        arguments.insert(u"p_message_id"_s, messageId);
        arguments.insert(u"p_user_id"_s, userId);
        const auto answer = co_await client->rpc(HideProcedure, arguments).execute();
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
    const auto stored = co_await singleRowWhere(MessagesTable, MessageColumns, u"id"_s, messageId);
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return false;
    QJsonObject update;
    update.insert(u"deleted_for_user_ids"_s,
                  QJsonArray::fromVariantList(chat::hiddenForWith(
                      stored.value()->value(u"deleted_for_user_ids"_s), userId)));
    co_return co_await updateMessage(messageId, update);
}

QCoro::Task<supabase::Result<void>> MessageRepository::saveMessage(QJsonObject row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->from(SavedTable).upsert(row, u"user_id, message_id"_s).execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::savedMessagesOf(QStringList userIds)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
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
        co_return doneFrom(co_await client->from(SavedTable).remove().eq(u"id"_s, id).execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::restoreSavedMessage(QJsonObject row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(SavedTable).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertReport(QJsonObject row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(u"user_reports"_s).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::invokePush(QJsonObject body)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->functions().invoke(u"push-notification"_s, body));
    });
}

QList<supabase::PostgresChangesFilter> MessageRepository::messageChanges(const QString& communityId)
{
    QList<supabase::PostgresChangesFilter> out;
    for (const QString& event : {u"INSERT"_s, u"DELETE"_s, u"UPDATE"_s})
        out.append({event, u"public"_s, MessagesTable, u"community_id=eq."_s + communityId});
    return out;
}

supabase::PostgresChangesFilter MessageRepository::messageInserts()
{
    return {u"INSERT"_s, u"public"_s, u"community_messages"_s, {}};
}

supabase::PostgresChangesFilter MessageRepository::messageUpdates()
{
    return {u"UPDATE"_s, u"public"_s, u"community_messages"_s, {}};
}

supabase::PostgresChangesFilter MessageRepository::reactionChanges(const QStringList& messageIds)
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

QList<supabase::PostgresChangesFilter>
MessageRepository::membershipChanges(const QString& communityId)
{
    return MemberRepository::membershipChanges(communityId);
}

bool MessageRepository::isMemberRowChange(const supabase::ChangeEvent& event)
{
    return MemberRepository::isMemberRowChange(event);
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::reactionsOf(QStringList messageIds)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Bounded: a message flooded with reactions costs one bounded read, oldest rows first.
            co_return rowsFrom(co_await client->from(ReactionsTable)
                                   .select(u"id, message_id, emoji, user_id"_s)
                                   .in(u"message_id"_s, listOf(messageIds))
                                   .order(u"created_at"_s)
                                   .order(u"id"_s)
                                   .limit(ReactionRowsPerMessage * messageIds.size())
                                   .execute());
        });
}

QCoro::Task<supabase::Result<void>> MessageRepository::addReaction(QString messageId,
                                                                   QString userId, QString emoji)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject row{
            {u"message_id"_s, messageId}, {u"user_id"_s, userId}, {u"emoji"_s, emoji}};
        co_return doneFrom(co_await client->from(ReactionsTable).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::removeReaction(QString messageId,
                                                                      QString userId, QString emoji)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(ReactionsTable)
                               .remove()
                               .eq(u"message_id"_s, messageId)
                               .eq(u"user_id"_s, userId)
                               .eq(u"emoji"_s, emoji)
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>> MessageRepository::updatePin(QString messageId,
                                                                 QJsonObject values)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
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
    });
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::threadComments(QString messageId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ThreadsTable)
                                   .select(u"*, profiles:sender_id(username, avatar_url)"_s)
                                   .eq(u"message_id"_s, messageId)
                                   .order(u"created_at"_s, supabase::Order::Ascending)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<void>> MessageRepository::insertThreadComment(QJsonObject row)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(ThreadsTable).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::markThread(QString messageId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            const QJsonObject mark{{u"has_thread"_s, true}};
            co_return rowsFrom(co_await client->from(MessagesTable)
                                   .update(mark)
                                   .eq(u"id"_s, messageId)
                                   .select(u"id"_s)
                                   .execute());
        });
}

// --- What the chat reads of the other areas -------------------------------------------------

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::members(QString communityId,
                                                                       MemberQuery query)
{
    co_return co_await MemberRepository(services()).members(communityId, query);
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::recentPresence(QStringList ids,
                                                                              QString since)
{
    co_return co_await PresenceRepository(services()).recentPresence(ids, since);
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::profiles(QStringList ids)
{
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    co_return co_await session->profiles(ids);
}

QCoro::Task<supabase::Result<QStringList>> MessageRepository::verifiedPartners(QStringList ids)
{
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    co_return co_await session->verifiedPartners(ids);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> MessageRepository::profile(QString id)
{
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    co_return co_await session->profile(id);
}

QCoro::Task<supabase::Result<QVariant>> MessageRepository::profileCreatedAt(QString profileId)
{
    const auto row = co_await profile(profileId);
    if (!row.ok())
        co_return row.error();
    co_return row.value() ? row.value()->value(u"created_at"_s) : QVariant();
}

QCoro::Task<supabase::Result<int>> MessageRepository::activeMemberCount(QString communityId)
{
    co_return co_await MemberRepository(services()).activeMemberCount(communityId);
}

QCoro::Task<supabase::Result<QVariant>> MessageRepository::communityVerified(QString communityId)
{
    co_return co_await CommunityRepository(services()).communityVerified(communityId);
}

QCoro::Task<supabase::Result<QVariantMap>> MessageRepository::community(QString communityId)
{
    co_return co_await CommunityRepository(services()).community(communityId);
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::accountsLinkedTo(QString profileId,
                                                                                QString authUserId)
{
    co_return co_await AuthRepository(services()).accountsLinkedTo(profileId, authUserId);
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::accountsNaming(QStringList ids)
{
    co_return co_await AuthRepository(services()).accountsNaming(ids);
}

QCoro::Task<supabase::Result<void>> MessageRepository::updateDrop(QString dropId,
                                                                  QJsonObject update)
{
    co_return co_await MomentRepository(services()).updateMoment(dropId, update);
}

QCoro::Task<supabase::Result<QVariantList>> MessageRepository::searchMessages(QString communityId,
                                                                              QString text)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(MessagesTable)
                                   .select(SearchColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"is_deleted"_s, false)
                                   .eq(u"is_system_event"_s, false)
                                   .ilike(u"message_text"_s, likeContains(text))
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(SearchLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
MessageRepository::sharedContentRows(QString communityId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(MessagesTable)
                                   .select(SharedContentColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"is_deleted"_s, false)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(SharedContentLimit)
                                   .execute());
        });
}

} // namespace korvantis
