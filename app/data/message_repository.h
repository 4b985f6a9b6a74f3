#pragma once

#include "data/member_repository.h"
#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <supabase/realtime.h>

namespace korvantis {

// The community messages: a chat's timeline, sending, the message actions, reactions, pins,
// threads and the push fan-out. Every answer is a supabase::Result, so a failed read differs from
// "no rows".
//
// The chat's pieces read members, profiles, accounts and presence through the forwards at the
// end, which hand each read to its area's repository (or the account's session); the reads
// the chat's suites answer from fixed lists are virtual, so one fake stands in for the backend.
class MessageRepository : public Repository
{
public:
    static constexpr int FirstPageSize = 50;
    static constexpr int OlderPageSize = 40;
    static constexpr int MemberPreloadLimit = 500;
    // A reaction read returns at most this many rows per message asked for.
    static constexpr qsizetype ReactionRowsPerMessage = 500;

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
    // Inserts one message row and answers the stored row.
    virtual QCoro::Task<supabase::Result<QVariantMap>> insertMessage(QVariantMap row);
    // Inserts one message row without asking it back (the row arrives by its insert event).
    virtual QCoro::Task<supabase::Result<void>> insertMessageRow(QVariantMap row);
    // Inserts one community_events row.
    virtual QCoro::Task<supabase::Result<void>> insertCommunityEvent(QVariantMap row);
    // A text message from a notification's inline reply.
    QCoro::Task<supabase::Result<void>> postReply(QString communityId, QString senderId,
                                                  QString text, QDateTime createdAt);

    // --- Message actions ---------------------------------------------------------------------
    // Writes `update` to the message row; true when a row took it (false: no such row, or one
    // the caller may not change).
    virtual QCoro::Task<supabase::Result<bool>> updateMessage(QString messageId,
                                                              QJsonObject update);
    // Adds the user to the message's hidden-for list in one backend step; where the backend has
    // no such procedure, reads the list and writes it back with the user appended. True when the
    // list holds the user afterwards.
    virtual QCoro::Task<supabase::Result<bool>> hideForUser(QString messageId, QString userId);
    // Upserts one saved_community_resources row (one per user and message).
    virtual QCoro::Task<supabase::Result<void>> saveMessage(QJsonObject row);
    // Inserts one user_reports row.
    QCoro::Task<supabase::Result<void>> insertReport(QJsonObject row);
    // Every saved_community_resources row of these user ids (all columns), newest saved first.
    QCoro::Task<supabase::Result<QVariantList>> savedMessagesOf(QStringList userIds);
    QCoro::Task<supabase::Result<void>> deleteSavedMessage(QString id);
    // Puts a removed saved row back as it was read, its id and times included.
    QCoro::Task<supabase::Result<void>> restoreSavedMessage(QJsonObject row);
    // One push-notification call; its answer is not read.
    virtual QCoro::Task<supabase::Result<void>> invokePush(QJsonObject body);

    // --- Live channels -----------------------------------------------------------------------
    // Inserts, deletes and updates of the community's message rows, in that order.
    static QList<supabase::PostgresChangesFilter> messageChanges(const QString& communityId);
    // Every new and every changed message of any community.
    static supabase::PostgresChangesFilter messageInserts();
    static supabase::PostgresChangesFilter messageUpdates();
    // Every change of the reactions of these messages (the table has no community column, so
    // the chat names its messages); no ids: none.
    static supabase::PostgresChangesFilter reactionChanges(const QStringList& messageIds);
    // The community's member rows and its own row (the member repository's).
    static QList<supabase::PostgresChangesFilter> membershipChanges(const QString& communityId);
    static bool isMemberRowChange(const supabase::ChangeEvent& event);

    // --- Reactions, pins and threads ---------------------------------------------------------
    // id, message_id, emoji and user_id of the reactions of `messageIds`, oldest first, in one
    // request of at most ReactionRowsPerMessage rows per message.
    virtual QCoro::Task<supabase::Result<QVariantList>> reactionsOf(QStringList messageIds);
    QCoro::Task<supabase::Result<void>> addReaction(QString messageId, QString userId,
                                                    QString emoji);
    QCoro::Task<supabase::Result<void>> removeReaction(QString messageId, QString userId,
                                                       QString emoji);
    // Writes the pin columns of one message; an update that reached no row is an error.
    QCoro::Task<supabase::Result<void>> updatePin(QString messageId, QJsonObject values);
    // The comments of a message's thread, oldest first, each with its author's profile embedded
    // as `profiles`.
    QCoro::Task<supabase::Result<QVariantList>> threadComments(QString messageId);
    QCoro::Task<supabase::Result<void>> insertThreadComment(QJsonObject row);
    // Sets has_thread on the parent message; the ids of the rows marked (none: the backend let no
    // row change).
    QCoro::Task<supabase::Result<QVariantList>> markThread(QString messageId);

    // --- What the chat reads of the other areas ----------------------------------------------
    // The community's member rows as `query` picks them (MemberRepository::members).
    virtual QCoro::Task<supabase::Result<QVariantList>> members(QString communityId,
                                                                MemberQuery query);
    // Presence rows of `ids` seen at `since` or later.
    virtual QCoro::Task<supabase::Result<QVariantList>> recentPresence(QStringList ids,
                                                                       QString since);
    // Through the account's session.
    virtual QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids);
    virtual QCoro::Task<supabase::Result<QStringList>> verifiedPartners(QStringList ids);
    virtual QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profile(QString id);
    // The created_at of a profile (null when there is no such row or value).
    virtual QCoro::Task<supabase::Result<QVariant>> profileCreatedAt(QString profileId);
    QCoro::Task<supabase::Result<int>> activeMemberCount(QString communityId);
    QCoro::Task<supabase::Result<QVariant>> communityVerified(QString communityId);
    QCoro::Task<supabase::Result<QVariantMap>> community(QString communityId);
    QCoro::Task<supabase::Result<QVariantList>> accountsLinkedTo(QString profileId,
                                                                 QString authUserId);
    QCoro::Task<supabase::Result<QVariantList>> accountsNaming(QStringList ids);
    // Writes `update` to the drop row a message carries.
    virtual QCoro::Task<supabase::Result<void>> updateDrop(QString dropId, QJsonObject update);

    // --- Search and shared content -----------------------------------------------------------
    static constexpr int SearchLimit = 40;
    static constexpr int SharedContentLimit = 250;
    static const QString SearchColumns;
    static const QString SharedContentColumns;
    // The newest ordinary messages (not deleted, no system rows) whose text holds `text` as
    // typed, case aside: its wildcards match only themselves.
    QCoro::Task<supabase::Result<QVariantList>> searchMessages(QString communityId, QString text);
    // The newest messages that are not deleted, with the columns that tell what they share.
    QCoro::Task<supabase::Result<QVariantList>> sharedContentRows(QString communityId);

private:
    QCoro::Task<supabase::Result<bool>> hideByReadAndWrite(QString messageId, QString userId);
};

} // namespace korvantis
