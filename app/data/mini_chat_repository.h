#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <supabase/error.h>

namespace supabase {
struct PostgresChangesFilter;
}

namespace korvantis {

// The tables and the edge function behind one mini chat: the chat row of a pair, its messages,
// the reader's read mark and the notification of a sent message.
class MiniChatRepository
{
public:
    static constexpr qint64 MessageLimit = 80;
    static const QString MessagesTable;

    // The realtime channel of a chat and its three row-change registrations.
    static QString channelName(const QString& chatId);
    static QList<supabase::PostgresChangesFilter> messageBindings(const QString& chatId);

    explicit MiniChatRepository(ServicesContext services = {}) : m_services(std::move(services)) {}

    // The mini_chats id of the pair, made by this profile when there is none. When the insert
    // fails (the other side made the row meanwhile) the pair is read again; still none: the
    // insert's error.
    QCoro::Task<supabase::Result<QString>> findOrCreateChat(QString profileId, QString otherUserId);
    // The chat's newest MessageLimit rows not marked removed, oldest first.
    QCoro::Task<supabase::Result<QVariantList>> latestMessages(QString chatId);
    // The reader's read mark of the chat, set to now.
    QCoro::Task<supabase::Result<void>> markRead(QString chatId, QString userId);
    // Inserts one message row (chat_id, sender_id, receiver_id, message_text, message_type,
    // media_url, metadata); the inserted row.
    QCoro::Task<supabase::Result<QVariantMap>> insertMessage(QJsonObject fields);
    // Calls send-mini-chat-notification with the body; the function's answer.
    QCoro::Task<supabase::Result<QJsonValue>> notify(QJsonObject body);

private:
    QCoro::Task<supabase::Result<std::optional<QString>>> chatOfPair(QString low, QString high);

    ServicesContext m_services;
};

} // namespace korvantis
