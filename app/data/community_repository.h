#pragma once

#include "data/repository.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <supabase/realtime.h>

namespace korvantis {

// What the creation wizard writes for a new community.
struct NewCommunity
{
    QString ownerId;
    QString name;        // trimmed
    QString handle;      // the slug
    QString description; // trimmed
    QString avatarUrl;   // "" without a picture
    QString cardAsset;   // "" without a card
    bool isPublic = true;
    bool autoJoinEnabled = true;
    bool chatEnabled = true;
    QString postingPermission = QStringLiteral("members"); // or "admins"
    QString groupId;                                       // "" without a group chat
};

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

    // --- Preview and joining -----------------------------------------------------------------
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

    // --- Settings page -----------------------------------------------------------------------
    // description, share_link, settings, owner_id, is_public, is_verified and
    // in_community_monetization_enabled of the community; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    settingsDetails(QString communityId) const;
    // The membership stored under exactly that user id: role, status, is_banned, muted,
    // notification_level, is_favorite, meme_autoplay_enabled; none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    membershipDetails(QString communityId, QString userId) const;
    // Every membership of the community with user_id and the columns above.
    QCoro::Task<supabase::Result<QVariantList>> communityMemberships(QString communityId) const;

    // Uploads the community's picture (replacing one with the same extension); its public URL,
    // versioned by the upload time so that the changed picture has a new address.
    QCoro::Task<supabase::Result<QString>> uploadAvatar(QString communityId, QString extension,
                                                        QByteArray bytes) const;
    // The profile procedure: a blank name, picture or description keeps the stored one. The
    // editor id counts only where the backend lets the caller act for it.
    QCoro::Task<supabase::Result<void>> updateProfileByProcedure(QString communityId, QString name,
                                                                 QString avatarUrl,
                                                                 QString description,
                                                                 QString editorId) const;
    // The profile columns written directly (a blank description clears it; the handle is only
    // written here). The number of rows changed: 0 when the backend's policies refused.
    QCoro::Task<supabase::Result<int>> updateProfileRow(QString communityId, QString updatedAt,
                                                        QString name, QString description,
                                                        QString avatarUrl, QString slug) const;

    // Pending join requests of the community, newest first: id, user_id, status, created_at,
    // message.
    QCoro::Task<supabase::Result<QVariantList>> pendingJoinRequests(QString communityId) const;
    // Approves ("approved") or declines ("rejected") a request as the reviewer.
    QCoro::Task<supabase::Result<void>> reviewJoinRequest(QString requestId, QString action,
                                                          QString reviewerId) const;

    // --- Channel controls --------------------------------------------------------------------
    // The settings procedure: merges `patch` into the stored settings in the backend; its
    // answer as it came ({settings: {...}}). The editor id counts only where the backend lets
    // the caller act for it.
    QCoro::Task<supabase::Result<QJsonValue>>
    updateSettingsByProcedure(QString communityId, QVariantMap patch, QString editorId) const;
    // The settings column as stored (an object, text or null); null when there is no row.
    QCoro::Task<supabase::Result<QVariant>> storedSettings(QString communityId) const;
    // The whole settings object and updated_at written directly: the rows changed (0: refused).
    QCoro::Task<supabase::Result<int>> writeSettings(QString communityId, QVariantMap settings,
                                                     QString updatedAt) const;
    // is_public and updated_at: the rows changed (0: refused).
    QCoro::Task<supabase::Result<int>> writeVisibility(QString communityId, bool isPublic,
                                                       QString updatedAt) const;
    // The column that mirrors the settings' members_can_send_drops.
    QCoro::Task<supabase::Result<int>> writeDropsColumn(QString communityId, bool allowed) const;
    // The joining lock's procedures; the secret goes to the backend only.
    QCoro::Task<supabase::Result<void>> setLock(QString communityId, QString lockType,
                                                QString secret, QString editorId) const;
    QCoro::Task<supabase::Result<void>> removeLock(QString communityId, QString editorId) const;
    // The monetisation procedure, which checks the caller's role and the active members.
    QCoro::Task<supabase::Result<void>> setMonetization(QString communityId, bool enabled,
                                                        QString editorId) const;
    // The membership stored under exactly that user id: id and role; none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> membershipRole(QString communityId,
                                                                             QString userId) const;
    QCoro::Task<supabase::Result<void>> setMembershipRole(QString membershipId, QString role) const;

    // --- Creation ----------------------------------------------------------------------------
    // The community whose slug is exactly `slug` (id, slug); none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> communityWithSlug(QString slug) const;
    // The row newCommunityRow() gives, inserted; the new id ("" when the answer carries none).
    QCoro::Task<supabase::Result<QString>> insertCommunity(NewCommunity community,
                                                           QDateTime now) const;
    // The insert's row: avatar_url, card_asset and group_id only when set; "admins" posting also
    // writes the settings the chat's send check reads (only_admins_can_send, the owner in
    // admin_ids). Times are local without an offset.
    static QVariantMap newCommunityRow(const NewCommunity& community, const QDateTime& now);
    // Live: every change of the community's member rows (roles, mutes, removals, new members),
    // then the updates of its own row (rules, name, picture).
    static QList<supabase::PostgresChangesFilter> membershipChanges(const QString& communityId);
    // Live: every change of the user's own member rows (added, approved, removed, left).
    static supabase::PostgresChangesFilter membershipsOf(const QString& userId);
    // Whether a change of membershipChanges() is of a member row (else of the community's row).
    static bool isMemberRowChange(const supabase::ChangeEvent& event);
    // share_link and metadata.share_link of the community.
    QCoro::Task<supabase::Result<void>> setShareLink(QString communityId, QString link) const;
    // The backend procedure that makes the user an active member (the owner as "owner").
    QCoro::Task<supabase::Result<void>> addMember(QString communityId, QString userId) const;
    // The owner's membership row written directly, where the procedure failed.
    QCoro::Task<supabase::Result<void>> insertOwnerMembership(QString communityId, QString userId,
                                                              QDateTime now) const;

    // --- Moderation --------------------------------------------------------------------------
    // Every active membership row of the community, each with its member's profile (id,
    // username, profile_url, avatar_url) under "profiles" (null when there is none), in the
    // backend's order.
    QCoro::Task<supabase::Result<QVariantList>> activeMembers(QString communityId) const;
    // The moderation procedures; `actorId` names the caller for a backend without a session.
    QCoro::Task<supabase::Result<void>> setMemberRole(QString communityId, QString userId,
                                                      QString role, QString actorId) const;
    QCoro::Task<supabase::Result<void>> setMemberMuted(QString communityId, QString userId,
                                                       bool muted, QString actorId) const;
    QCoro::Task<supabase::Result<void>> removeMember(QString communityId, QString userId,
                                                     QString actorId) const;
    // The nickname procedure, and the direct write the client falls back to; the write gives
    // the number of rows it changed (none when the id matches no row or the policies refuse).
    QCoro::Task<supabase::Result<void>> setMemberNickname(QString communityId, QString userId,
                                                          QString nickname) const;
    QCoro::Task<supabase::Result<int>> writeMemberNickname(QString communityId, QString userId,
                                                           QString nickname) const;
    // Writes `values` into the user's active membership of the community: the rows changed.
    QCoro::Task<supabase::Result<int>> updateActiveMembership(QString communityId, QString userId,
                                                              QJsonObject values) const;
    // Deletes the user's active membership of the community: the rows removed.
    QCoro::Task<supabase::Result<int>> deleteActiveMembership(QString communityId,
                                                              QString userId) const;

    // --- The caller's own options ------------------------------------------------------------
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
    // One community_reports row; an empty reporter is sent as null.
    QCoro::Task<supabase::Result<void>> reportCommunity(QString communityId, QString reporterId,
                                                        QString reason) const;

    // --- Another user's profile ---------------------------------------------------------------
    static const QString ProfileCommunityColumns;
    // The ids of the communities where `userId` has an active membership (empty ids dropped).
    QCoro::Task<supabase::Result<QStringList>> activeCommunityIds(QString userId) const;
    // The communities with these ids (no ids: none, no call), in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> communitiesWithIds(QStringList ids) const;
    // The communities `ownerId` owns, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> communitiesOwnedBy(QString ownerId) const;
    // How many membership rows the user has, whatever their status: a community left, or one
    // the user was removed or banned from, still counts.
    QCoro::Task<supabase::Result<int>> membershipRowCount(QString userId) const;
};

} // namespace korvantis
