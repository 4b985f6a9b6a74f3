#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// Community-wide calls that belong to no one screen.
class CommunityRepository
{
public:
    explicit CommunityRepository(supabase::Client* client = nullptr) : m_client(client) {}

    // The community's invite link as the backend procedure answers it (an object, or null).
    QCoro::Task<supabase::Result<QJsonValue>> inviteLink(QString communityId) const;

    // What the preview shows of the community (owner_id, is_public, is_verified); a missing
    // community is an error.
    QCoro::Task<supabase::Result<QVariantMap>> previewFacts(QString communityId) const;
    // The user's membership row, at most one: id, status, updated_at, left_at, rejoin_after;
    // `narrow` reads only id, status and updated_at.
    QCoro::Task<supabase::Result<QVariantList>> membershipOf(QString communityId, QString userId,
                                                             bool narrow) const;
    // Whether the user has a join request waiting for review.
    QCoro::Task<supabase::Result<bool>> hasPendingJoinRequest(QString communityId,
                                                              QString userId) const;
    // Joins, or asks to join; the procedure's answer as it came ({status, ...}).
    QCoro::Task<supabase::Result<QJsonValue>> joinOrRequest(QString communityId,
                                                            QString userId) const;
    // Withdraws the user's pending join request.
    QCoro::Task<supabase::Result<void>> cancelJoinRequest(QString communityId,
                                                          QString userId) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
