#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <supabase/error.h>

namespace supabase {
struct ChangeEvent;
struct PostgresChangesFilter;
} // namespace supabase

namespace korvantis {

// The mini chats between two profiles: the chat rows, their messages, the readers' read marks and
// the notification of a sent message. The list of a profile's chats is virtual: the communities
// page's rules suite answers it from a fixed list.
class MiniChatRepository : public Repository
{
public:
    static constexpr qint64 MessageLimit = 80;
    static constexpr int ListLimit = 12;
    static const QString ChatColumns;
    static const QString ParticipantColumns;
    static const QString MessageColumns;

    using ChangeCallback = std::function<void(const supabase::ChangeEvent&)>;
    // A chat's channel: every insert, update and delete of its messages.
    static QString channelName(const QString& chatId);
    // A side's broadcast that it has the chat open; its typing flags go as
    // MessageRepository::typingEvent().
    static QString presenceEvent();
    LiveChannel openChatChannel(const QString& chatId, ChangeCallback messageChanged) const;
    // The registrations of a profile's chat list: its chats' inserts and updates, every chat's
    // deletes and the messages it sends or receives (none without a profile).
    static QList<supabase::PostgresChangesFilter> listBindings(const QString& profileId);
    // The communities page's channel of the chat list, one per profile (a guest's apart, with
    // no registrations): a message sent or received, a chat row changed.
    static QString homeChannelName(const QString& profileId);
    LiveChannel openHomeChannel(const QString& profileId, ChangeCallback messageInserted,
                                ChangeCallback chatChanged) const;

    using Repository::Repository;

    // The profile's newest chats, each with other_user_id, other_profile (the other
    // participant's profile row, empty when it has none) and has_unread (false for every chat
    // when the read marks cannot be read). No rows without a profile id.
    virtual QCoro::Task<supabase::Result<QVariantList>> chatsOf(QString profileId);
    // One chat row; none when there is no such chat.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> chat(QString chatId);

    // The mini_chats id of the pair, made by this profile when there is none. When the insert
    // fails (the other side made the row meanwhile) the pair is read again; still none: the
    // insert's error.
    QCoro::Task<supabase::Result<QString>> findOrCreateChat(QString profileId, QString otherUserId);
    // The chat's newest MessageLimit rows not marked removed, oldest first.
    QCoro::Task<supabase::Result<QVariantList>> latestMessages(QString chatId);
    // The reader's read mark of the chat, set to now.
    QCoro::Task<supabase::Result<void>> markRead(QString chatId, QString userId);
    // Inserts one message row (chat_id, sender_id, receiver_id, message_text, message_type,
    // media_url, metadata, and its id, made here when missing; see insertUnderId); the stored
    // row. Fields sent again with the same id answer the row stored by either try.
    QCoro::Task<supabase::Result<QVariantMap>> insertMessage(QJsonObject fields);
    // Calls send-mini-chat-notification with the body; the function's answer.
    QCoro::Task<supabase::Result<QJsonValue>> notify(QJsonObject body);

private:
    QCoro::Task<supabase::Result<std::optional<QString>>> chatOfPair(QString low, QString high);
};

} // namespace korvantis
