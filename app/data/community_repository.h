#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QPointer>
#include <QString>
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

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
