#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// Joining a community: the join procedure, and the requests a private community's admins review.
class JoinRequestRepository : public Repository
{
public:
    using Repository::Repository;

    // Joins, or asks to join; the procedure's answer as it came ({status, ...}).
    QCoro::Task<supabase::Result<QJsonValue>> joinOrRequest(QString communityId,
                                                            QString userId) const;
    // Whether the user has a join request waiting for review; without a session `userId` names
    // the caller, as sending the request does.
    QCoro::Task<supabase::Result<bool>> hasPendingJoinRequest(QString communityId,
                                                              QString userId) const;
    // Withdraws the user's pending join request.
    QCoro::Task<supabase::Result<void>> cancelJoinRequest(QString communityId,
                                                          QString userId) const;
    // Pending join requests of the community, newest first: id, user_id, status, created_at,
    // message. For its owner and admins only: `reviewerId` names the caller for a backend
    // without a session, as the review does; anyone else reads none.
    QCoro::Task<supabase::Result<QVariantList>> pendingJoinRequests(QString communityId,
                                                                    QString reviewerId) const;
    // Approves ("approved") or declines ("rejected") a request as the reviewer.
    QCoro::Task<supabase::Result<void>> reviewJoinRequest(QString requestId, QString action,
                                                          QString reviewerId) const;
};

} // namespace korvantis
