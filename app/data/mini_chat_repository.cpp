/*
 * Reads and writes chats between two profiles, their messages and their read marks, and registers
 * the realtime bindings that report changes to them. findOrCreateChat turns a pair of profiles
 * into a chat id, and that id then keys the channel, the messages and the read marks. Queries
 * given to onBackend run in a lambda that captures the coroutine's parameters by reference. The
 * outer co_await must therefore stay, because it keeps those parameters alive until the lambda has
 * finished.
 */
#include "data/mini_chat_repository.h"

#include "data/account_session.h"
#include "data/keyed_insert.h"
#include "features/home/home_rules.h"
#include "features/minichat/mini_chat_rules.h"
#include "utils/row_values.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>
#include <supabase/functions.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString ChatsTable = u"mini_chats"_s;
const QString MessagesTable = u"mini_chat_messages"_s;
const QString ReadStatesTable = u"mini_chat_read_states"_s;
const QString ReadStateColumns = u"chat_id,last_read_at"_s;

const QStringList MessageOwnerColumns{u"sender_id"_s, u"chat_id"_s, u"message_type"_s};
// Goes to insertUnderId along with a new chat row. findOrCreateChat fills all three columns, so
// the list and that row have to change together.
const QStringList ChatOwnerColumns{u"participant_low"_s, u"participant_high"_s, u"created_by"_s};

} // namespace

// chatsOf builds its fallback query by cutting the exact text ",last_sender_id" out of this list.
// Keep that column behind a comma with no space: written otherwise, the cut finds nothing and the
// fallback repeats the query that has just failed.
const QString MiniChatRepository::ChatColumns =
    u"id,participant_low,participant_high,last_message,last_message_type,last_message_at,"
    "last_sender_id"_s;
const QString MiniChatRepository::ParticipantColumns = u"id,participant_low,participant_high"_s;
const QString MiniChatRepository::MessageColumns = u"*"_s;

QString MiniChatRepository::channelName(const QString& chatId)
{
    return u"mini_chat_"_s + chatId;
}

QString MiniChatRepository::presenceEvent()
{
    return u"presence"_s;
}

LiveChannel MiniChatRepository::openChatChannel(const QString& chatId,
                                                ChangeCallback messageChanged) const
{
    LiveChannel channel = openChannel(channelName(chatId));
    // An empty channel is handed back without bindings, so the caller has to test it before use.
    if (!channel)
        return channel;
    for (const QString& event : {u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s})
        channel->onPostgresChanges({event, u"public"_s, MessagesTable, u"chat_id=eq."_s + chatId},
                                   messageChanged);
    return channel;
}

// A profile gets seven bindings: inserts and updates for each of the two participant columns
// (four), one for chat deletes, and message inserts by sender and by receiver (two). For a profile
// id p1 the first filter reads participant_low=eq.p1.
QList<supabase::PostgresChangesFilter> MiniChatRepository::listBindings(const QString& profileId)
{
    // Without a profile nothing is the page's: the guest channel has no bindings.
    if (profileId.isEmpty())
        return {};
    // The server sends only the profile's inserts and updates: one binding per participant or
    // party column. It delivers no filtered deletes, so deletes come for every chat and the page
    // keeps those of its own chats.
    const QString eq = u"=eq."_s + profileId;
    QList<supabase::PostgresChangesFilter> bindings;
    for (const QString& column : {u"participant_low"_s, u"participant_high"_s}) {
        for (const QString& event : {u"INSERT"_s, u"UPDATE"_s})
            bindings.append({event, u"public"_s, ChatsTable, column + eq});
    }
    bindings.append({u"DELETE"_s, u"public"_s, ChatsTable, {}});
    for (const QString& column : {u"sender_id"_s, u"receiver_id"_s})
        bindings.append({u"INSERT"_s, u"public"_s, MessagesTable, column + eq});
    return bindings;
}

QString MiniChatRepository::homeChannelName(const QString& profileId)
{
    // The profile id p1 gives home_mini_chats_p1, while an empty id gives home_mini_chats_guest.
    return u"home_mini_chats_"_s + (profileId.isEmpty() ? u"guest"_s : profileId);
}

LiveChannel MiniChatRepository::openHomeChannel(const QString& profileId,
                                                ChangeCallback messageInserted,
                                                ChangeCallback chatChanged) const
{
    LiveChannel channel = openChannel(homeChannelName(profileId));
    if (!channel)
        return channel;
    // The callback is chosen by table name alone: the message table goes to messageInserted and
    // any other table to chatChanged. A binding for a third table would therefore reach
    // chatChanged unless this choice is extended. For a guest the loop has nothing to run over.
    for (const supabase::PostgresChangesFilter& filter : listBindings(profileId))
        channel->onPostgresChanges(filter,
                                   filter.table == MessagesTable ? messageInserted : chatChanged);
    return channel;
}

// Builds the list in steps: the chat rows, then the other participants' profiles, then the unread
// flags. A failure in the first two steps fails the whole call, while a failure in the last still
// returns the rows. The client is tested again before it is reused after a wait, since it may be
// gone by then.
QCoro::Task<supabase::Result<QVariantList>> MiniChatRepository::chatsOf(QString profileId)
{
    if (profileId.isEmpty())
        co_return QVariantList{};
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // The profile can stand in either participant column, so a chat matches when one of
            // the two holds its id.
            const QList<supabase::Condition> either{{u"participant_low"_s, u"eq"_s, profileId},
                                                    {u"participant_high"_s, u"eq"_s, profileId}};
            const auto query = [&](const QString& columns) {
                return client->from(ChatsTable)
                    .select(columns)
                    .orFilter(either)
                    .order(u"last_message_at"_s, supabase::Order::Descending)
                    .limit(ListLimit);
            };
            auto chats = rowsFrom(co_await query(ChatColumns).execute());
            // Any failure of the full query leads to one more try without last_sender_id, which
            // lets the list load where the backend lacks that column. The second try then asks for
            // id, both participants and the three other last_message columns. If it fails too, its
            // error is the one returned.
            if (!chats.ok() && client)
                chats = rowsFrom(
                    co_await query(QString(ChatColumns).remove(u",last_sender_id"_s)).execute());
            if (!chats.ok())
                co_return chats.error();
            QVariantList rows = chats.value();

            QVariantList otherIds;
            QVariantList chatIds;
            // This pass gathers the ids so that profiles and read marks are each fetched in one
            // call for the whole list, not one per chat. toMap returns a copy, so the changed row
            // must be assigned back to the entry or the insert is lost.
            for (QVariant& entry : rows) {
                QVariantMap row = entry.toMap();
                const QString other = home::otherParticipant(row, profileId);
                row.insert(u"other_user_id"_s, other);
                entry = row;
                if (!other.isEmpty() && !otherIds.contains(other))
                    otherIds.append(other);
                chatIds.append(textOf(row, u"id"_s));
            }
            if (otherIds.isEmpty())
                co_return rows;
            QPointer<AccountSession> session = AccountSession::of(client);
            if (!session)
                co_return noBackendError();

            QStringList ids;
            for (const QVariant& id : std::as_const(otherIds))
                ids.append(id.toString());
            const auto profiles = co_await session->profiles(ids);
            if (!profiles.ok())
                co_return profiles.error();
            QHash<QString, QVariantMap> profileById;
            for (const QVariant& entry : profiles.value()) {
                const QVariantMap profile = entry.toMap();
                profileById.insert(textOf(profile, u"id"_s), profile);
            }
            for (QVariant& entry : rows) {
                QVariantMap row = entry.toMap();
                // value() gives an empty map for an id without a profile, so the key is present in
                // the row either way.
                row.insert(u"other_profile"_s, profileById.value(textOf(row, u"other_user_id"_s)));
                entry = row;
            }

            // Read marks: without them (a failed read) no chat counts as unread.
            if (!client)
                co_return rows;
            const auto reads = rowsFrom(co_await client->from(ReadStatesTable)
                                            .select(ReadStateColumns)
                                            .eq(u"user_id"_s, profileId)
                                            .in(u"chat_id"_s, chatIds)
                                            .execute());
            // The rows go back without has_unread here, and a missing key reads as false.
            if (!reads.ok())
                co_return rows;
            QHash<QString, QDateTime> readAt;
            for (const QVariant& entry : reads.value()) {
                const QVariantMap read = entry.toMap();
                // A mark whose time cannot be read is skipped, which leaves that chat in the same
                // state as one with no mark at all.
                if (const auto time = timeOf(read.value(u"last_read_at"_s)))
                    readAt.insert(textOf(read, u"chat_id"_s), *time);
            }
            for (QVariant& entry : rows) {
                QVariantMap row = entry.toMap();
                const QString id = textOf(row, u"id"_s);
                // Passing nullopt keeps "never marked as read" apart from a real time, and
                // miniChatHasUnread decides what each means for the row.
                const std::optional<QDateTime> read =
                    readAt.contains(id) ? std::optional<QDateTime>(readAt.value(id)) : std::nullopt;
                row.insert(u"has_unread"_s, home::miniChatHasUnread(row, read, profileId));
                entry = row;
            }
            co_return rows;
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> MiniChatRepository::chat(QString chatId)
{
    return singleRowWhere(ChatsTable, ParticipantColumns, u"id"_s, chatId);
}

QCoro::Task<supabase::Result<std::optional<QString>>> MiniChatRepository::chatOfPair(QString low,
                                                                                     QString high)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QString>>> {
            // Keeps three outcomes apart: an error, no such pair, and the id. findOrCreateChat
            // relies on this, since it may insert only after a lookup that worked and found
            // nothing.
            const auto row = singleRowFrom(co_await client->from(ChatsTable)
                                               .select(u"id"_s)
                                               .eq(u"participant_low"_s, low)
                                               .eq(u"participant_high"_s, high)
                                               .limit(1)
                                               .maybeSingle()
                                               .execute());
            if (!row.ok())
                co_return row.error();
            if (!row.value())
                co_return std::optional<QString>();
            co_return std::optional<QString>(textOf(*row.value(), u"id"_s));
        });
}

QCoro::Task<supabase::Result<QString>> MiniChatRepository::findOrCreateChat(QString profileId,
                                                                            QString otherUserId)
{
    // The lookup, the insert and the second lookup all use this same low and high. Passing the ids
    // in the caller's order instead could miss a chat that the other side has opened.
    const auto [low, high] = minichat::orderedPair(profileId, otherUserId);
    const auto found = co_await chatOfPair(low, high);
    if (!found.ok())
        co_return found.error();
    if (found.value())
        co_return *found.value();

    const QVariantMap row{
        {u"participant_low"_s, low}, {u"participant_high"_s, high}, {u"created_by"_s, profileId}};
    const auto inserted =
        co_await insertUnderId(backend(), ChatsTable, row, u"id"_s, ChatOwnerColumns);
    if (inserted.ok())
        co_return textOf(inserted.value(), u"id"_s);

    // Both sides may open a new pair at once: the loser's insert fails on the pair's key.
    const auto again = co_await chatOfPair(low, high);
    // When the second lookup fails as well, its own error is dropped and the insert's error is
    // returned, as that is the failure that started this path.
    if (again.ok() && again.value())
        co_return *again.value();
    co_return inserted.error();
}

QCoro::Task<supabase::Result<QVariantList>> MiniChatRepository::latestMessages(QString chatId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // The three conditions cover the three ways a row can be marked removed. The negated
            // ones also keep rows where the flag is null. Newest first makes the limit keep the
            // latest 80, and sortedByTime then puts them in display order. Rows dropped by the
            // second check are not replaced, so fewer than 80 may come back even in a longer chat.
            const auto rows = rowsFrom(co_await client->from(MessagesTable)
                                           .select(MessageColumns)
                                           .eq(u"chat_id"_s, chatId)
                                           .notFilter(u"is_deleted"_s, u"is"_s, true)
                                           .notFilter(u"deleted"_s, u"is"_s, true)
                                           .is(u"deleted_at"_s, std::nullopt)
                                           .order(u"created_at"_s, supabase::Order::Descending)
                                           .limit(MessageLimit)
                                           .execute());
            if (!rows.ok())
                co_return rows.error();
            // A message removed live must not come back with the next reload; the select leaves
            // such rows out, and a backend that ignores a filter is checked here again.
            QVariantList kept;
            for (const QVariant& entry : rows.value()) {
                if (!minichat::isRemoved(entry.toMap()))
                    kept.append(entry);
            }
            co_return minichat::sortedByTime(std::move(kept));
        });
}

QCoro::Task<supabase::Result<void>> MiniChatRepository::markRead(QString chatId, QString userId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject row;
        row.insert(u"chat_id"_s, chatId);
        row.insert(u"user_id"_s, userId);
        // The time is sent in UTC with milliseconds and a Z ending: 09:30:00.250+00:00 would
        // become 09:30:00.250Z.
        row.insert(
            u"last_read_at"_s,
            services().now().toUTC().toString(Qt::ISODateWithMs).replace(u"+00:00"_s, u"Z"_s));
        // The conflict columns allow one mark per chat and reader, so a repeated call moves the
        // existing mark's time and adds no second row.
        co_return doneFrom(
            co_await client->from(ReadStatesTable).upsert(row, u"chat_id,user_id"_s).execute());
    });
}

QCoro::Task<supabase::Result<QVariantMap>> MiniChatRepository::insertMessage(QJsonObject fields)
{
    co_return co_await insertUnderId(backend(), MessagesTable, fields.toVariantMap(),
                                     MessageColumns, MessageOwnerColumns);
}

QCoro::Task<supabase::Result<QJsonValue>> MiniChatRepository::notify(QJsonObject body)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        // An error here means that the call itself failed. Whatever the function answers is passed
        // on as JSON for the caller to interpret.
        const auto answer =
            co_await client->functions().invoke(u"send-mini-chat-notification"_s, body);
        if (!answer.ok())
            co_return answer.error();
        co_return answer.value().json();
    });
}

} // namespace korvantis
