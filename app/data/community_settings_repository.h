#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// A community's settings as its owner and admins change them: the settings object, visibility,
// the joining lock and monetisation. The editor id of the procedures counts only where the
// backend lets the caller act for it.
class CommunitySettingsRepository : public Repository
{
public:
    using Repository::Repository;

    // description, share_link, settings, owner_id, is_public, is_verified and
    // in_community_monetization_enabled of the community, the settings with the joining lock
    // (community_lock, community_lock_type) when the caller (actorId where the backend lets it
    // name itself) is told it; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    settingsDetails(QString communityId, QString actorId) const;
    // The settings column as stored (an object, text or null); null when there is no row.
    QCoro::Task<supabase::Result<QVariant>> storedSettings(QString communityId) const;
    // The settings procedure: merges `patch` into the stored settings in the backend; its
    // answer as it came ({settings: {...}}).
    QCoro::Task<supabase::Result<QJsonValue>>
    updateSettingsByProcedure(QString communityId, QVariantMap patch, QString editorId) const;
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

private:
    // Writes `change` to the community's row: the rows changed (0: refused).
    QCoro::Task<supabase::Result<int>> writeRow(QString communityId, QJsonObject change) const;
};

} // namespace korvantis
