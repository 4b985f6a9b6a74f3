#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// Communities and their members: the lists and searches of communities, one community's row and
// facts, the viewer's marks on it, and the member rows. Every answer is a supabase::Result, so a
// failed read differs from "no rows". The two page lists are virtual: the communities page's
// rules suite answers them from fixed lists.
class CommunityRepository : public Repository
{
public:
    static constexpr qint64 ListLimit = 50;
    static constexpr int VerifiedLimit = 5;
    static constexpr int SearchLimit = 20;
    static constexpr int MemberPreloadLimit = 500;

    // The column lists of communities and community_members, one per kind of read: what each
    // screen shows differs (a community opened from search carries no card picture).
    static const QString Columns; // the public list
    static const QString OwnedColumns;
    static const QString SearchColumns;
    static const QString VerifiedColumns;
    static const QString LinkColumns;
    static const QString NameColumns;
    static const QString MemberColumns;
    static const QString MemberProfileColumns;
    static const QString PushMemberColumns;
    static const QString MembershipColumns;

    using Repository::Repository;

    // --- Lists and searches ------------------------------------------------------------------
    // Up to 50 communities of the profile (get_launcher_communities); when that call fails, the
    // profile's own communities newest first. No rows without a profile id (no call).
    virtual QCoro::Task<supabase::Result<QVariantList>> userCommunities(QString profileId);
    // Up to 50 public communities, most members first.
    virtual QCoro::Task<supabase::Result<QVariantList>> publicCommunities();
    // Up to VerifiedLimit verified communities.
    QCoro::Task<supabase::Result<QVariantList>> verifiedCommunities() const;
    // Up to SearchLimit communities whose name matches the ILIKE pattern.
    QCoro::Task<supabase::Result<QVariantList>> communitiesNamed(QString pattern) const;
    // The communities with exactly these names.
    QCoro::Task<supabase::Result<QVariantList>> communitiesByName(QStringList names);

    // --- One community -----------------------------------------------------------------------
    // A community by id or by slug (column "id" or "slug"); none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> communityWhere(QString column,
                                                                             QString value);
    // The community's row; no such row is an error.
    QCoro::Task<supabase::Result<QVariantMap>> community(QString communityId);
    // The community's is_verified value (null when there is no row).
    QCoro::Task<supabase::Result<QVariant>> communityVerified(QString communityId);
    // The owner's profile id of the community ("" when it has none or is not found).
    QCoro::Task<supabase::Result<QString>> ownerOf(QString communityId);
    QCoro::Task<supabase::Result<void>> markRead(QString communityId, QString profileId);
    // The saved flag after the toggle.
    QCoro::Task<supabase::Result<bool>> toggleSave(QString communityId, QString profileId);

    // --- Members -----------------------------------------------------------------------------
    // Sets is_important on the profile's membership row; the rows changed (0: no membership).
    QCoro::Task<supabase::Result<int>> setImportant(QString communityId, QString profileId,
                                                    bool important);
    // An active owner membership of the profile with that Important flag.
    QCoro::Task<supabase::Result<void>> addOwnerMembership(QString communityId, QString profileId,
                                                           bool important);
    // Active member rows with their joined profile (`profiles`), up to MemberPreloadLimit.
    QCoro::Task<supabase::Result<QVariantList>> memberProfiles(QString communityId);
    // Up to `limit` active members with their joined profile (the mention suggestions).
    QCoro::Task<supabase::Result<QVariantList>> mentionCandidates(QString communityId, int limit);
    // The community's member rows besides `me`.
    QCoro::Task<supabase::Result<QVariantList>> pushMembers(QString communityId, QString me);
    // The community's member rows whose user_id is one of `ids` (none: every member row), with
    // the joined profile.
    QCoro::Task<supabase::Result<QVariantList>> memberRows(QString communityId, QStringList ids);
    QCoro::Task<supabase::Result<int>> activeMemberCount(QString communityId);
    // The memberships of `userId` (as the member row's user_id or profile_id) that are not banned,
    // each with its embedded `communities` row, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> memberships(QString userId);

    // The community's invite link as the backend procedure answers it (an object, or null).
    QCoro::Task<supabase::Result<QJsonValue>> inviteLink(QString communityId) const;
};

} // namespace korvantis
