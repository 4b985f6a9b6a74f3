#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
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

    // --- Members ------------------------------------------------------------------------------
    // Every active membership row of the community, each with its member's profile (id,
    // username, profile_url, avatar_url) under "profiles" (null when there is none), in the
    // backend's order.
    QCoro::Task<supabase::Result<QVariantList>> activeMembers(QString communityId) const;
    // The ids among `ids` that hold an active partner badge (as stored). Long lists are asked in
    // parts, as a request's address has a limit.
    QCoro::Task<supabase::Result<QStringList>> partnerBadgeHolders(QStringList ids) const;
    // The moderation procedures; `actorId` names the caller for a backend without a session.
    QCoro::Task<supabase::Result<void>> setMemberRole(QString communityId, QString userId,
                                                      QString role, QString actorId) const;
    QCoro::Task<supabase::Result<void>> setMemberMuted(QString communityId, QString userId,
                                                       bool muted, QString actorId) const;
    QCoro::Task<supabase::Result<void>> removeMember(QString communityId, QString userId,
                                                     QString actorId) const;
    // The nickname procedure, and the direct write the client falls back to.
    QCoro::Task<supabase::Result<void>> setMemberNickname(QString communityId, QString userId,
                                                          QString nickname) const;
    QCoro::Task<supabase::Result<void>> writeMemberNickname(QString communityId, QString userId,
                                                            QString nickname) const;
    // Up to 20 profiles (id, username, profile_url, avatar_url) whose username holds `query`,
    // in any case.
    QCoro::Task<supabase::Result<QVariantList>> searchProfiles(QString query) const;
    QCoro::Task<supabase::Result<void>> addMember(QString communityId, QString userId) const;
    // Writes `values` into the user's active membership of the community: the rows changed.
    QCoro::Task<supabase::Result<int>> updateActiveMembership(QString communityId, QString userId,
                                                              QJsonObject values) const;
    // Deletes the user's active membership of the community: the rows removed.
    QCoro::Task<supabase::Result<int>> deleteActiveMembership(QString communityId,
                                                              QString userId) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
