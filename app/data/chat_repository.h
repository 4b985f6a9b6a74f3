#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <supabase/realtime.h>

namespace korvantis::chat {

// The tables and columns behind one community chat: its timeline, the senders' profiles, the
// community facts the frame shows and what the send permission reads. Every answer is a
// supabase::Result, so a failed read differs from "no rows". The timeline and profile reads are
// virtual: the timeline's and the profile cache's rules suites answer them from fixed lists.
class ChatRepository
{
public:
    static constexpr int FirstPageSize = 50;
    static constexpr int OlderPageSize = 40;
    static constexpr int MemberPreloadLimit = 500;

    // Every message column any part of the chat reads (threads, forwards, pins, drops and
    // links included), so that a sync never strips a column a bubble shows.
    static const QString MessageColumns;

    explicit ChatRepository(ServicesContext services = {}) : m_services(std::move(services)) {}
    virtual ~ChatRepository() = default;

    virtual bool hasBackend() const { return m_services.backend() != nullptr; }
    // The auth user id of the backend's session ("" without one).
    virtual QString sessionUserId() const;

    // --- Timeline ---------------------------------------------------------------------------
    // The newest `limit` rows of the community, newest first.
    virtual QCoro::Task<supabase::Result<QVariantList>> latestMessages(QString communityId,
                                                                       int limit);
    // Up to `limit` rows created strictly before `before` that are not marked deleted, newest
    // first.
    virtual QCoro::Task<supabase::Result<QVariantList>> olderMessages(QString communityId,
                                                                      QString before, int limit);

    // --- Sending and re-reading
    // ------------------------------------------------------------------- Inserts one message row
    // and answers the stored row with `returning` columns.
    virtual QCoro::Task<supabase::Result<QVariantMap>> insertMessage(QVariantMap row,
                                                                     QString returning);
    // One message row by id with every column the chat reads (none: no such row).
    virtual QCoro::Task<supabase::Result<std::optional<QVariantMap>>> message(QString id);
    // Up to `limit` active members with their joined profile (the mention suggestions).
    virtual QCoro::Task<supabase::Result<QVariantList>> mentionCandidates(QString communityId,
                                                                          int limit);

    // --- Push fan-out ------------------------------------------------------------------------
    // The community's member rows (user_id, muted, notification_level, status) besides `me`.
    virtual QCoro::Task<supabase::Result<QVariantList>> pushMembers(QString communityId,
                                                                    QString me);
    // Presence rows (user_id, online, current_chat_id, last_seen) of `ids` seen at `since` or
    // later.
    virtual QCoro::Task<supabase::Result<QVariantList>> recentPresence(QStringList ids,
                                                                       QString since);
    // One push-notification call; its answer is not read.
    virtual QCoro::Task<supabase::Result<void>> invokePush(QJsonObject body);

    // --- Live channel ------------------------------------------------------------------------
    // Inserts, deletes and updates of the community's message rows, in that order.
    static QList<supabase::PostgresChangesFilter> messageChanges(const QString& communityId);
    // Every change of the reactions of these messages (the table has no community column, so
    // the chat names its messages); no ids: none.
    static supabase::PostgresChangesFilter reactionChanges(const QStringList& messageIds);

    // --- Reactions and pins --------------------------------------------------------------------
    // A reaction read returns at most this many rows per message asked for.
    static constexpr qsizetype ReactionRowsPerMessage = 500;
    // id, message_id, emoji and user_id of the reactions of `messageIds`, oldest first, in one
    // request of at most ReactionRowsPerMessage rows per message.
    virtual QCoro::Task<supabase::Result<QVariantList>> reactionsOf(QStringList messageIds);
    QCoro::Task<supabase::Result<void>> addReaction(QString messageId, QString userId,
                                                    QString emoji);
    QCoro::Task<supabase::Result<void>> removeReaction(QString messageId, QString userId,
                                                       QString emoji);
    // Writes the pin columns of one message; an update that reached no row is an error.
    QCoro::Task<supabase::Result<void>> updatePin(QString messageId, QJsonObject values);

    // --- Profiles and community facts ---------------------------------------------------------
    // Active member rows with their joined profile (`profiles`), up to 500.
    virtual QCoro::Task<supabase::Result<QVariantList>> memberProfiles(QString communityId);
    virtual QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids);
    // The ids among `ids` with an active verified partner programme.
    virtual QCoro::Task<supabase::Result<QStringList>> verifiedPartners(QStringList ids);
    virtual QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profile(QString id);
    QCoro::Task<supabase::Result<int>> activeMemberCount(QString communityId);
    // The community's is_verified value (null when there is no row).
    QCoro::Task<supabase::Result<QVariant>> communityVerified(QString communityId);

    // --- Send permission ----------------------------------------------------------------------
    // user_accounts rows (id, profile_id, auth_user_id, user_id, installation_id) with
    // profile_id = profileId or auth_user_id = authUserId (an empty value leaves its condition
    // out; both empty: no rows, no call).
    QCoro::Task<supabase::Result<QVariantList>> accountsLinkedTo(QString profileId,
                                                                 QString authUserId);
    // user_accounts rows whose id, profile_id, auth_user_id or user_id is one of `ids`.
    QCoro::Task<supabase::Result<QVariantList>> accountsNaming(QStringList ids);
    QCoro::Task<supabase::Result<QVariantMap>> community(QString communityId);
    // The community's member rows whose user_id is one of `ids` (none: every member row), with
    // the joined profile id.
    QCoro::Task<supabase::Result<QVariantList>> memberRows(QString communityId, QStringList ids);

    // --- Threads ------------------------------------------------------------------------------
    // The comments of a message's thread, oldest first, each with its author's username and
    // avatar_url embedded as `profiles`.
    QCoro::Task<supabase::Result<QVariantList>> threadComments(QString messageId);
    QCoro::Task<supabase::Result<void>> insertThreadComment(QJsonObject row);
    // Sets has_thread on the parent message; the ids of the rows marked (none: the backend let no
    // row change).
    QCoro::Task<supabase::Result<QVariantList>> markThread(QString messageId);

    // Inserts one message row without asking it back (the row arrives by its insert event).
    virtual QCoro::Task<supabase::Result<void>> insertMessageRow(QVariantMap row);
    // Inserts one community_events row.
    virtual QCoro::Task<supabase::Result<void>> insertCommunityEvent(QVariantMap row);

private:
    ServicesContext m_services;
};

} // namespace korvantis::chat
