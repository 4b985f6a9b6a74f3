#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/client.h>
#include <supabase/error.h>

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

    // The settings page ------------------------------------------------------------------------

    // The session's user id; "" without a session.
    QString authUserId() const;

    // The saved-account rows of a profile: profile_id, auth_user_id, user_id.
    QCoro::Task<supabase::Result<QVariantList>> accountsOfProfile(QString profileId) const;
    // The profile_id of every saved-account row of an auth user.
    QCoro::Task<supabase::Result<QVariantList>> accountsOfAuthUser(QString authUserId) const;
    // description, share_link, settings, owner_id, is_public, is_verified and
    // in_community_monetization_enabled of the community; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    settingsDetails(QString communityId) const;
    // The membership stored under exactly that user id: role, status, is_banned, muted,
    // notification_level, is_favorite, meme_autoplay_enabled; none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    membershipDetails(QString communityId, QString userId) const;
    // Every membership of the community with user_id and the columns above.
    QCoro::Task<supabase::Result<QVariantList>> memberships(QString communityId) const;

    // Uploads the community's picture (replacing one with the same extension); its public URL.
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

    // Creating a community.
    // The community whose slug is exactly `slug` (id, slug); none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> communityWithSlug(QString slug) const;
    // The row newCommunityRow() gives, inserted; the new id ("" when the answer carries none).
    QCoro::Task<supabase::Result<QString>> insertCommunity(NewCommunity community,
                                                           QDateTime now) const;
    // The insert's row: avatar_url, card_asset and group_id only when set; "admins" posting also
    // writes the settings the chat's send check reads (only_admins_can_send, the owner in
    // admin_ids). Times are local without an offset.
    static QVariantMap newCommunityRow(const NewCommunity& community, const QDateTime& now);
    // share_link and metadata.share_link of the community.
    QCoro::Task<supabase::Result<void>> setShareLink(QString communityId, QString link) const;
    // The backend procedure that makes the user an active member (the owner as "owner").
    QCoro::Task<supabase::Result<void>> addMember(QString communityId, QString userId) const;
    // The owner's membership row written directly, where the procedure failed.
    QCoro::Task<supabase::Result<void>> insertOwnerMembership(QString communityId, QString userId,
                                                              QDateTime now) const;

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
