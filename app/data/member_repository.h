#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <supabase/realtime.h>

namespace korvantis {

// Which of a community's member rows members() reads.
struct MemberQuery
{
    bool activeOnly = false; // only status "active"
    QStringList userIds;     // only rows whose user_id is one of these; none: every row
    QString excluding;       // every row but this user's; "": none left out
    int limit = 0;           // at most this many rows; 0: no bound
};

// A community's memberships: the member list, one user's membership row, the user's own
// options on it and the direct writes of member rows. What a moderator does to another member
// goes through ModerationRepository; joining through JoinRequestRepository.
class MemberRepository : public Repository
{
public:
    // Every column of a member row with its member's profile, which callers find under
    // "profile" (null when there is none).
    static const QString Columns;
    // A user's own memberships, each with its community under "communities".
    static const QString MembershipColumns;

    using Repository::Repository;

    // The community's member rows as `query` picks them, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> members(QString communityId,
                                                        MemberQuery query) const;
    QCoro::Task<supabase::Result<int>> activeMemberCount(QString communityId) const;
    // The membership row stored under exactly that user id (any status); none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> membership(QString communityId,
                                                                         QString userId) const;
    // The memberships of `userId` (as the member row's user_id or profile_id) that are not banned,
    // each with its embedded `communities` row, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> memberships(QString userId) const;
    // The ids of the communities where `userId` has an active membership (empty ids dropped).
    QCoro::Task<supabase::Result<QStringList>> activeCommunityIds(QString userId) const;

    // The backend procedure that makes the user an active member (the owner as "owner").
    QCoro::Task<supabase::Result<void>> addMember(QString communityId, QString userId) const;
    // The owner's membership row written directly, where the procedure failed.
    QCoro::Task<supabase::Result<void>> insertOwnerMembership(QString communityId, QString userId,
                                                              QDateTime now) const;
    // An active owner membership of the profile with that Important flag.
    QCoro::Task<supabase::Result<void>> addOwnerMembership(QString communityId, QString profileId,
                                                           bool important) const;
    QCoro::Task<supabase::Result<void>> setMembershipRole(QString membershipId, QString role) const;
    // Writes `values` into the user's active membership of the community: the rows changed.
    QCoro::Task<supabase::Result<int>> updateActiveMembership(QString communityId, QString userId,
                                                              QJsonObject values) const;
    // Deletes the user's active membership of the community: the rows removed.
    QCoro::Task<supabase::Result<int>> deleteActiveMembership(QString communityId,
                                                              QString userId) const;

    // --- The caller's own options ------------------------------------------------------------
    // Sets is_important on the profile's membership row; the rows changed (0: no membership).
    QCoro::Task<supabase::Result<int>> setImportant(QString communityId, QString profileId,
                                                    bool important) const;
    // The procedures act on the caller's own membership rows; `actorId` names the caller for a
    // backend without a session.
    QCoro::Task<supabase::Result<void>> setFavorite(QString communityId, bool favorite,
                                                    QString actorId) const;
    QCoro::Task<supabase::Result<void>> setMyNotificationLevel(QString communityId, bool muted,
                                                               QString actorId) const;
    // Hides the community's present messages from the caller alone.
    QCoro::Task<supabase::Result<void>> clearChatForMe(QString communityId, QString actorId) const;
    // Writes meme_autoplay_enabled on the user's membership row (any status); no such row is not
    // an error.
    QCoro::Task<supabase::Result<void>> setMemeAutoplay(QString communityId, QString userId,
                                                        bool enabled) const;

    // --- Live --------------------------------------------------------------------------------
    // Every change of the community's member rows (roles, mutes, removals, new members).
    static supabase::PostgresChangesFilter memberChanges(const QString& communityId);
    // Every change of the user's own member rows (added, approved, removed, left).
    static supabase::PostgresChangesFilter membershipsOf(const QString& userId);
    // A community preview's channel: the changes of the user's member rows, one channel per
    // community and user.
    static QString previewChannelName(const QString& communityId, const QString& userId);
    LiveChannel
    openPreviewChannel(const QString& communityId, const QString& userId,
                       supabase::RealtimeChannel::ChangeCallback membershipChanged) const;
};

} // namespace korvantis
