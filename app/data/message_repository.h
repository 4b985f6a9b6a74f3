#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <supabase/realtime.h>

namespace korvantis {

// The community messages: a chat's timeline, sending, the message actions (pins and saved
// messages included) and the push fan-out. Every answer is a supabase::Result, so a failed read
// differs from "no rows". Reactions: ReactionRepository; threads: ThreadRepository; search and
// shared content: MessageSearchRepository; what the chat reads of the other areas:
// ChatLookupRepository.
//
// The timeline's reads are virtual: the chat's suites answer them from fixed lists.
class MessageRepository : public Repository
{
public:
    static constexpr int FirstPageSize = 50;
    static constexpr int OlderPageSize = 40;

    // Every message column any part of the program reads (threads, forwards, pins, drops and
    // links included), so that a sync never strips a column a bubble shows.
    static const QString MessageColumns;
    static const QString HideProcedure;

    using Repository::Repository;

    // --- Timeline ---------------------------------------------------------------------------
    // The newest `limit` rows of the community, newest first.
    virtual QCoro::Task<supabase::Result<QVariantList>> latestMessages(QString communityId,
                                                                       int limit);
    // Up to `limit` rows created strictly before `before` that are not marked deleted, newest
    // first.
    virtual QCoro::Task<supabase::Result<QVariantList>> olderMessages(QString communityId,
                                                                      QString before, int limit);
    // One message row by id (none: no such row).
    virtual QCoro::Task<supabase::Result<std::optional<QVariantMap>>> message(QString id);

    // --- Sending -----------------------------------------------------------------------------
    // Inserts one message row under its id (made here when the row has none; see
    // insertUnderId) and answers the stored row. A retry sends the row again with the id it
    // went out with (TextSend::rowId and the like) and answers the row stored by either try.
    QCoro::Task<supabase::Result<QVariantMap>> insertMessage(QVariantMap row);
    // Inserts one message row under its id without asking it back (the row arrives by its
    // insert event).
    QCoro::Task<supabase::Result<void>> insertMessageRow(QVariantMap row);
    // Inserts one community_events row under its id (made here when the row has none).
    QCoro::Task<supabase::Result<void>> insertCommunityEvent(QVariantMap row);
    // A text message from a notification's inline reply.
    QCoro::Task<supabase::Result<void>> postReply(QString communityId, QString senderId,
                                                  QString text, QDateTime createdAt);
    // One push-notification call; its answer is not read.
    QCoro::Task<supabase::Result<void>> invokePush(QJsonObject body);

    // --- Message actions ---------------------------------------------------------------------
    // Writes `update` to the message row; true when a row took it (false: no such row, or one
    // the caller may not change).
    QCoro::Task<supabase::Result<bool>> updateMessage(QString messageId, QJsonObject update);
    // Adds the user to the message's hidden-for list in one backend step; where the backend has
    // no such procedure, reads the list and writes it back with the user appended. True when the
    // list holds the user afterwards.
    QCoro::Task<supabase::Result<bool>> hideForUser(QString messageId, QString userId);
    // Writes the pin columns of one message; an update that reached no row is an error.
    QCoro::Task<supabase::Result<void>> updatePin(QString messageId, QJsonObject values);
    // Inserts one user_reports row.
    QCoro::Task<supabase::Result<void>> insertReport(QJsonObject row);
    // Upserts one saved_community_resources row (one per user and message).
    QCoro::Task<supabase::Result<void>> saveMessage(QJsonObject row);
    // Every saved_community_resources row of these user ids (all columns), newest saved first.
    QCoro::Task<supabase::Result<QVariantList>> savedMessagesOf(QStringList userIds);
    QCoro::Task<supabase::Result<void>> deleteSavedMessage(QString id);
    // Puts a removed saved row back as it was read, its id and times included.
    QCoro::Task<supabase::Result<void>> restoreSavedMessage(QJsonObject row);

    // --- Live channels -----------------------------------------------------------------------
    using ChangeCallback = supabase::RealtimeChannel::ChangeCallback;
    // What an open chat hears of the rows: its community's messages (inserted, deleted,
    // updated), the reactions of the messages named, its member rows and its own row.
    struct ChatChannelHandlers
    {
        ChangeCallback messageChanged;
        QStringList reactionMessageIds;
        ChangeCallback reactionChanged;
        ChangeCallback memberChanged;
        ChangeCallback communityChanged;
    };
    static QString chatChannelName(const QString& communityId);
    // The chat channel's broadcasts between the open chats: a send's pending copy and a
    // message deleted for everyone.
    static QString newMessageEvent();
    static QString deletedEvent();
    LiveChannel openChatChannel(const QString& communityId, ChatChannelHandlers handlers) const;
    // Points the reaction binding of an open chat channel at these messages.
    static void watchReactions(const LiveChannel& channel, const QStringList& messageIds);
    // The chat's typing flags: broadcasts between the open chats, no rows.
    static QString typingChannelName(const QString& communityId);
    // A typing flag, on the typing channel and on a mini chat's channel alike.
    static QString typingEvent();
    LiveChannel openTypingChannel(const QString& communityId) const;

    // Every new and every changed message of any community.
    static supabase::PostgresChangesFilter messageInserts();
    static supabase::PostgresChangesFilter messageUpdates();

private:
    QCoro::Task<supabase::Result<bool>> hideByReadAndWrite(QString messageId, QString userId);
};

} // namespace korvantis
