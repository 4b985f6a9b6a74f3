#include "data/mini_chat_repository.h"

#include "data/backend_results.h"
#include "features/minichat/mini_chat_rules.h"
#include "utils/row_values.h"

#include <QPointer>
#include <supabase/client.h>
#include <supabase/functions.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString MiniChatRepository::MessagesTable = u"mini_chat_messages"_s;

QString MiniChatRepository::channelName(const QString& chatId)
{
    return u"mini_chat_"_s + chatId;
}

QList<supabase::PostgresChangesFilter> MiniChatRepository::messageBindings(const QString& chatId)
{
    QList<supabase::PostgresChangesFilter> bindings;
    for (const QString& event : {u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s}) {
        supabase::PostgresChangesFilter filter;
        filter.event = event;
        filter.table = MessagesTable;
        filter.filter = u"chat_id=eq."_s + chatId;
        bindings.append(filter);
    }
    return bindings;
}

QCoro::Task<supabase::Result<std::optional<QString>>> MiniChatRepository::chatOfPair(QString low,
                                                                                     QString high)
{
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto row = singleRowFrom(co_await client->from(u"mini_chats"_s)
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
}

QCoro::Task<supabase::Result<QString>> MiniChatRepository::findOrCreateChat(QString profileId,
                                                                            QString otherUserId)
{
    const auto [low, high] = minichat::orderedPair(profileId, otherUserId);
    const auto found = co_await chatOfPair(low, high);
    if (!found.ok())
        co_return found.error();
    if (found.value())
        co_return *found.value();

    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject row;
    row.insert(u"participant_low"_s, low);
    row.insert(u"participant_high"_s, high);
    row.insert(u"created_by"_s, profileId);
    const auto inserted = singleRowFrom(
        co_await client->from(u"mini_chats"_s).insert(row).select(u"id"_s).single().execute());
    if (inserted.ok() && inserted.value())
        co_return textOf(*inserted.value(), u"id"_s);

    // Both sides may open a new pair at once: the loser's insert fails on the pair's key.
    const auto again = co_await chatOfPair(low, high);
    if (again.ok() && again.value())
        co_return *again.value();
    if (!inserted.ok())
        co_return inserted.error();
    co_return supabase::Error::make(supabase::ErrorKind::Server, u"The chat row came back empty"_s);
}

QCoro::Task<supabase::Result<QVariantList>> MiniChatRepository::latestMessages(QString chatId)
{
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto rows = rowsFrom(co_await client->from(MessagesTable)
                                   .select()
                                   .eq(u"chat_id"_s, chatId)
                                   .notFilter(u"is_deleted"_s, u"is"_s, true)
                                   .notFilter(u"deleted"_s, u"is"_s, true)
                                   .is(u"deleted_at"_s, std::nullopt)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(MessageLimit)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    // A message removed live must not come back with the next reload; the select leaves such
    // rows out, and a backend that ignores a filter is checked here again.
    QVariantList kept;
    for (const QVariant& entry : rows.value()) {
        if (!minichat::isRemoved(entry.toMap()))
            kept.append(entry);
    }
    co_return minichat::sortedByTime(std::move(kept));
}

QCoro::Task<supabase::Result<void>> MiniChatRepository::markRead(QString chatId, QString userId)
{
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject row;
    row.insert(u"chat_id"_s, chatId);
    row.insert(u"user_id"_s, userId);
    row.insert(u"last_read_at"_s,
               m_services.now().toUTC().toString(Qt::ISODateWithMs).replace(u"+00:00"_s, u"Z"_s));
    co_return doneFrom(co_await client->from(u"mini_chat_read_states"_s)
                           .upsert(row, u"chat_id,user_id"_s)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantMap>> MiniChatRepository::insertMessage(QJsonObject fields)
{
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto row = singleRowFrom(
        co_await client->from(MessagesTable).insert(fields).select().single().execute());
    if (!row.ok())
        co_return row.error();
    if (!row.value())
        co_return supabase::Error::make(supabase::ErrorKind::Server,
                                        u"The inserted message came back empty"_s);
    co_return *row.value();
}

QCoro::Task<supabase::Result<QJsonValue>> MiniChatRepository::notify(QJsonObject body)
{
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto answer = co_await client->functions().invoke(u"send-mini-chat-notification"_s, body);
    if (!answer.ok())
        co_return answer.error();
    co_return answer.value().json();
}

} // namespace korvantis
