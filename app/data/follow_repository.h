#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// Follow relations: one row per follower and followed pair, "pending" until a private profile's
// owner accepts it, "accepted" once it holds. Only accepted rows count as following.
class FollowRepository : public Repository
{
public:
    using Repository::Repository;

    // The id the signed-in account follows and is followed under: its profile id when it has
    // one, else the auth user id; "" without a session (a failed lookup falls back to the auth
    // user id).
    virtual QCoro::Task<QString> viewerId() const;

    // The accounts on one side of the subject's accepted relations: those it follows when
    // `following`, else its followers. Empty ids are dropped.
    QCoro::Task<supabase::Result<QStringList>> acceptedIds(QString subjectId, bool following) const;
    // How many accepted relations the subject has: those it follows when `following`, else its
    // followers. Pending requests are not counted.
    QCoro::Task<supabase::Result<int>> acceptedCount(QString subjectId, bool following) const;
    // The pair's status ("" for a row without one); none when there is no row.
    QCoro::Task<supabase::Result<std::optional<QString>>> status(QString followerId,
                                                                 QString followingId) const;
    // A new relation; fails when the pair already has one. The backend keeps a follow of a
    // private profile pending whatever status is sent.
    QCoro::Task<supabase::Result<void>> follow(QString followerId, QString followingId,
                                               QString status) const;
    // Removes the pair's relation, pending or accepted.
    QCoro::Task<supabase::Result<void>> unfollow(QString followerId, QString followingId) const;
    // The push to the followed account ("follow" or "follow_request"); the answer is not read.
    QCoro::Task<supabase::Result<void>> notify(QString type, QString toUserId,
                                               QString fromUserId) const;
};

} // namespace korvantis
