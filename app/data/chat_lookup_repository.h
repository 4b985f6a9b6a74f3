#pragma once

#include "data/member_repository.h"
#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// What the chat reads of the other areas (members, presence, profiles, accounts, the community's
// row) and the drop write of a delete for everyone, each handed to its area's repository or the
// account's session. The reads the chat's suites answer from fixed lists are virtual, so one
// fake stands in for the backend.
class ChatLookupRepository : public Repository
{
public:
    // The chat's first read of its member rows takes at most this many.
    static constexpr int MemberPreloadLimit = 500;

    using Repository::Repository;

    // The community's member rows as `query` picks them (MemberRepository::members).
    virtual QCoro::Task<supabase::Result<QVariantList>> members(QString communityId,
                                                                MemberQuery query);
    // Presence rows of `ids` seen at `since` or later.
    QCoro::Task<supabase::Result<QVariantList>> recentPresence(QStringList ids, QString since);
    // Through the account's session; the profile reads go to the backend (a chat asks for each
    // profile at most once), so that a rename since another screen's read shows.
    virtual QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids);
    virtual QCoro::Task<supabase::Result<QStringList>> verifiedPartners(QStringList ids);
    virtual QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profile(QString id);
    // The created_at of a profile (null when there is no such row or value).
    QCoro::Task<supabase::Result<QVariant>> profileCreatedAt(QString profileId);
    QCoro::Task<supabase::Result<int>> activeMemberCount(QString communityId);
    QCoro::Task<supabase::Result<QVariant>> communityVerified(QString communityId);
    QCoro::Task<supabase::Result<QVariantMap>> community(QString communityId);
    QCoro::Task<supabase::Result<QVariantList>> accountsLinkedTo(QString profileId,
                                                                 QString authUserId);
    QCoro::Task<supabase::Result<QVariantList>> accountsNaming(QStringList ids);
    // Writes `update` to the drop row a message carries.
    QCoro::Task<supabase::Result<void>> updateDrop(QString dropId, QJsonObject update);
};

} // namespace korvantis
