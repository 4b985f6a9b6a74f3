#pragma once

#include "features/moments/moment_zap_state.h"
#include "moment_entry.h"
#include "moment_watch_controller.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <supabase/error.h>

Q_MOC_INCLUDE("features/moments/moment_monetization_service.h")
Q_MOC_INCLUDE("features/moments/moment_monetization_mvp_service.h")
Q_MOC_INCLUDE("features/moments/moment_rewarded_ad_pool.h")
Q_MOC_INCLUDE("features/moments/moment_score_sync_service.h")

namespace korvantis {
class MomentMonetizationService;
class MomentMonetizationMvpService;
class MomentRewardedAdPool;
class MomentScoreSyncService;
class RewardedAd;
} // namespace korvantis

namespace korvantis::moment {

// The unlock state of every drop of one moment viewer and the rewarded unlock: asks the
// monetisation services for each entry's state (the last request started for an entry wins),
// hands the lock to the viewer, and runs "Monetize": one rewarded ad, one Zap event for the
// creator, one counted reward, then a fresh read of the state.
class MomentUnlockController : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(korvantis::moment::MomentWatchController* viewer READ viewer WRITE setViewer NOTIFY
                   viewerChanged)
    Q_PROPERTY(bool monetizing READ monetizing NOTIFY monetizingChanged)
    // The locked overlay of the current entry: count, prompt, creatorName, avatarUrl, verified,
    // avatarLetter, title, viewMore.
    Q_PROPERTY(QVariantMap overlay READ overlay NOTIFY overlayChanged)

public:
    struct Services
    {
        MomentMonetizationService* monetization = nullptr;
        MomentMonetizationMvpService* rewards = nullptr;
        MomentRewardedAdPool* ads = nullptr;
        MomentScoreSyncService* scores = nullptr;
    };

    static constexpr int MaxShownRemaining = 5;
    static constexpr int TitleShownLength = 35;

    // The services of the context set as `services` (until then, a context of its own).
    explicit MomentUnlockController(QObject* parent = nullptr);
    MomentUnlockController(Services services, QObject* parent = nullptr);
    ~MomentUnlockController() override;

    // The unlock services a context shares.
    static Services servicesOf(const ServicesContext& context);

    MomentWatchController* viewer() const { return m_viewer; }
    void setViewer(MomentWatchController* viewer);
    bool monetizing() const { return m_monetizing; }
    QVariantMap overlay() const;

    // The "Monetize" button (the overlay plays the tap sound itself).
    Q_INVOKABLE void monetize();
    // The loading dialog is on screen (true) or closed for any reason (false).
    Q_INVOKABLE void setLoadingDialogVisible(bool visible);

    std::optional<MomentZapState> stateOf(const QString& key) const;
    // Stable key -> the state's fields: what the viewer hands back when it closes.
    Q_INVOKABLE QVariantMap states() const;

    // Rules on plain values.
    static int requiredCount(const std::optional<MomentZapState>& state,
                             const ResolvedMomentData* details);
    static int remainingCount(const std::optional<MomentZapState>& state,
                              const ResolvedMomentData* details);
    static QString promptText(int count);
    static QString avatarLetter(const QString& name);
    static bool titleNeedsMore(const QString& title);
    // The state shown at once after a reward, before the backend answers.
    static MomentZapState optimisticState(const std::optional<MomentZapState>& prior,
                                          const MomentPlaybackEntry& entry, int currentRequired,
                                          const QString& viewerId);
    // The snack bar after a counted reward and the state read after it.
    static QString outcomeText(const std::optional<MomentZapState>& state);
    // The user text of a failed backend step; writes its log line.
    static QString formatError(const supabase::Error& error);

Q_SIGNALS:
    void viewerChanged();
    void monetizingChanged();
    void overlayChanged();
    void loadingDialogRequested(bool visible);
    void unlockedDialogRequested();
    // The success form of the viewer's styled snack bar.
    void snackRequested(const QString& text);
    // The plain snack bar (no ad available).
    void plainSnackRequested(const QString& text);

private:
    struct Run;
    void primeCurrent();
    void primeIndex(int index, bool recordOpen);
    QCoro::Task<void> fetchAndApply(int index, bool recordOpen);
    QCoro::Task<std::optional<MomentZapState>> refreshCurrent(bool confirmUnlock);
    QCoro::Task<supabase::Result<MomentZapState>> readState(MomentPlaybackEntry entry,
                                                            bool recordOpen);
    QCoro::Task<void> showRewarded();
    QCoro::Task<void> processReward(std::shared_ptr<Run> run);
    void prepareForAd();
    void store(const QString& key, const MomentZapState& state);
    int startRequest(const QString& key);
    void setMonetizing(bool monetizing);
    void disposeLater(RewardedAd* ad);
    bool shown() const;
    MomentEntryRef refOf(const MomentPlaybackEntry& entry) const;

    // The context the services belong to (it keeps its own instances alive).
    ServicesContext m_context;
    Services m_services;
    QPointer<MomentWatchController> m_viewer;
    QHash<QString, MomentZapState> m_states;
    QHash<QString, int> m_serials;
    QSet<QString> m_pending;
    bool m_monetizing = false;
    bool m_loadingDialogVisible = false;
    std::unique_ptr<RewardedAd> m_shownAd;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis::moment
