#pragma once

#include "data/repository.h"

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

// Communities: the lists and searches, one community's row and facts, the viewer's marks on it,
// creating one and editing its name, picture and description. Every answer is a
// supabase::Result, so a failed read differs from "no rows". The two page lists are virtual: the
// communities page's rules suite answers them from fixed lists.
class CommunityRepository : public Repository
{
public:
    static constexpr qint64 ListLimit = 50;
    static constexpr int VerifiedLimit = 5;
    static constexpr int SearchLimit = 20;

    // The column lists of communities, one per kind of read: what each screen shows differs (a
    // community opened from search carries no card picture).
    static const QString Columns; // the public list
    static const QString OwnedColumns;
    static const QString SearchColumns;
    static const QString VerifiedColumns;
    static const QString LinkColumns;
    static const QString NameColumns;
    static const QString ProfileCommunityColumns;

    using Repository::Repository;

    // Realtime: every update of this community's row, or without an id of every community's
    // row the subscriber may read.
    static supabase::PostgresChangesFilter rowUpdates(const QString& communityId = {});
    // What the communities page hears: every new and changed message and community row it may
    // read, and the profile's own member rows (none for a guest).
    struct HomeChannelHandlers
    {
        supabase::RealtimeChannel::ChangeCallback messageInserted;
        supabase::RealtimeChannel::ChangeCallback messageUpdated;
        supabase::RealtimeChannel::ChangeCallback communityUpdated;
        supabase::RealtimeChannel::ChangeCallback membershipChanged;
    };
    // One channel per profile, a guest's apart.
    static QString homeChannelName(const QString& profileId);
    LiveChannel openHomeChannel(const QString& profileId, HomeChannelHandlers handlers) const;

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
    QCoro::Task<supabase::Result<QVariantList>> communitiesByName(QStringList names) const;
    // The communities with these ids (no ids: none, no call), in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> communitiesWithIds(QStringList ids) const;
    // The communities `ownerId` owns, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> communitiesOwnedBy(QString ownerId) const;

    // --- One community -----------------------------------------------------------------------
    // A community by id or by slug (column "id" or "slug"); none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> communityWhere(QString column,
                                                                             QString value) const;
    // The community's row; no such row is an error.
    QCoro::Task<supabase::Result<QVariantMap>> community(QString communityId) const;
    // What the preview shows of the community (owner_id, is_public, is_verified); a missing
    // community is an error.
    QCoro::Task<supabase::Result<QVariantMap>> previewFacts(QString communityId) const;
    // The community's is_verified value (null when there is no row).
    QCoro::Task<supabase::Result<QVariant>> communityVerified(QString communityId) const;
    // The owner's profile id of the community ("" when it has none or is not found).
    QCoro::Task<supabase::Result<QString>> ownerOf(QString communityId) const;
    // The community's invite link as the backend procedure answers it (an object, or null).
    QCoro::Task<supabase::Result<QJsonValue>> inviteLink(QString communityId) const;
    QCoro::Task<supabase::Result<void>> markRead(QString communityId, QString profileId) const;
    // The saved flag after the toggle.
    QCoro::Task<supabase::Result<bool>> toggleSave(QString communityId, QString profileId) const;

    // --- Creating and editing ----------------------------------------------------------------
    // The community whose slug is exactly `slug` (id, slug); none when there is none.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> communityWithSlug(QString slug) const;
    // The row newCommunityRow() gives, inserted under an id of the client's (a repeat stores
    // nothing); that id.
    QCoro::Task<supabase::Result<QString>> insertCommunity(NewCommunity community,
                                                           QDateTime now) const;
    // The insert's row: avatar_url, card_asset and group_id only when set; "admins" posting also
    // writes the settings the chat's send check reads (only_admins_can_send, the owner in
    // admin_ids). Times are local without an offset.
    static QVariantMap newCommunityRow(const NewCommunity& community, const QDateTime& now);
    // share_link and metadata.share_link of the community.
    QCoro::Task<supabase::Result<void>> setShareLink(QString communityId, QString link) const;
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
};

} // namespace korvantis
