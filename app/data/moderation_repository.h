#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <supabase/error.h>

namespace korvantis {

// What an owner or admin does to another member (role, mute, removal, nickname), and reports of
// a community.
class ModerationRepository : public Repository
{
public:
    using Repository::Repository;

    // The moderation procedures; `actorId` names the caller for a backend without a session.
    QCoro::Task<supabase::Result<void>> setMemberRole(QString communityId, QString userId,
                                                      QString role, QString actorId) const;
    QCoro::Task<supabase::Result<void>> setMemberMuted(QString communityId, QString userId,
                                                       bool muted, QString actorId) const;
    QCoro::Task<supabase::Result<void>> removeMember(QString communityId, QString userId,
                                                     QString actorId) const;
    // The nickname procedure (its caller named as above), and the direct write the client falls
    // back to; the write gives the number of rows it changed (none when the id matches no row or
    // the policies refuse).
    QCoro::Task<supabase::Result<void>> setMemberNickname(QString communityId, QString userId,
                                                          QString nickname, QString actorId) const;
    QCoro::Task<supabase::Result<int>> writeMemberNickname(QString communityId, QString userId,
                                                           QString nickname) const;
    // One community_reports row; an empty reporter is sent as null.
    QCoro::Task<supabase::Result<void>> reportCommunity(QString communityId, QString reporterId,
                                                        QString reason) const;
};

} // namespace korvantis
