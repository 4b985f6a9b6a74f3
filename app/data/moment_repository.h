#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The tables behind drops (moments): the drop row and its assets, the unlock settings and the
// viewers' unlock counts, and the counted rewards.
class MomentRepository : public Repository
{
public:
    // Adds one counted reward in one statement.
    static const QString MonetizeProcedure;
    // The drop row's columns, richest first: older backends lack the later overlay columns, so a
    // reader falls back to the next list when one is refused.
    static const QStringList MomentProjections;

    using Repository::Repository;

    // The drop row with `projection`; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> moment(QString id,
                                                                     QString projection) const;
    // Writes `update` to the drop row.
    QCoro::Task<supabase::Result<void>> updateMoment(QString id, QJsonObject update) const;
    // Inserts a drop row under an id of the client's (a repeat stores nothing); that id.
    QCoro::Task<supabase::Result<QString>> insertMoment(QJsonObject row) const;
    // Inserts asset rows in one request, each under an id of the client's.
    QCoro::Task<supabase::Result<void>> insertAssets(QJsonArray rows) const;
    // Removes the caller's drop rows that no message names yet, with their assets and unlock
    // settings (a publish that failed part-way); how many went.
    QCoro::Task<supabase::Result<int>> withdrawUnpublished(QStringList momentIds) const;
    // Up to 20 asset rows of the drop, in layer order.
    QCoro::Task<supabase::Result<QVariantList>> assets(QString momentId) const;

    // required_count, max_required_count and unlock_mode of the drop; none: no settings row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    unlockSettings(QString momentId) const;
    QCoro::Task<supabase::Result<void>> upsertUnlockSettings(QJsonObject row) const;
    // monetize_count, unlock_required_count and unlocked_at of the viewer; none: no row yet.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> viewerUnlock(QString momentId,
                                                                           QString viewerId) const;
    // One viewer's row, keyed by drop and viewer.
    QCoro::Task<supabase::Result<void>> upsertViewerUnlock(QJsonObject row) const;
    // The increment through `procedure` (tests name a missing one); a backend without it answers
    // PGRST202 or 42883.
    QCoro::Task<supabase::Result<void>> recordMonetize(QString procedure,
                                                       QJsonObject arguments) const;

    // The zap_score_events row stored for the reward (its id); none when not yet counted.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> rewardEvent(QString rewardId) const;
    QCoro::Task<supabase::Result<void>> insertRewardEvent(QJsonObject row) const;
};

} // namespace korvantis
