#pragma once

#include "features/moments/moment_monetization_service.h"
#include "features/moments/moment_zap_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <supabase/error.h>

namespace korvantis {

// One rewarded ad watched to the end, credited to the drop's creator as one Vez izozu event
// (a zap_score_events row). A reward id is stored at most once: the backend keeps reward_id
// unique, and an insert refused as a duplicate counts as "already counted".
class MomentMonetizationMvpService
{
public:
    struct Outcome
    {
        bool ok = false;
        bool duplicate = false;
        QString message; // empty on a fresh success
    };
    // Microseconds since the epoch (UTC).
    using MicrosClock = std::function<qint64()>;

    explicit MomentMonetizationMvpService(MomentViewerIdentity identity = MomentViewerIdentity(),
                                          MicrosClock clock = {});
    // The service the moment viewers of this context share, its viewer read through this
    // context; none for a detached context.
    static MomentMonetizationMvpService* of(const ServicesContext& services);

    // "admob:" + stable key + ":" + the current time in microseconds.
    QString buildRewardedAdId(const MomentEntryRef& entry) const;
    // The all-zero state detail resolution starts from.
    static MomentZapState buildZapState();
    // Records the reward for the entry's creator, acting as the session's user (else the first
    // saved account, else the installation).
    QCoro::Task<Outcome> recordRewardedCompletion(MomentEntryRef entry, QString rewardId) const;

    // The log line of a failed reward write.
    static QString rewardErrorLine(const QString& rewardId, const supabase::Error& error);

private:
    MomentViewerIdentity m_identity;
    MicrosClock m_clock;
};

} // namespace korvantis
