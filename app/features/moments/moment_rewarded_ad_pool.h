#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace korvantis {

class ServicesContext;

// One loaded rewarded ad. Showing it reports exactly one of: the reward earned (possibly
// followed by the dismissal), the dismissal, or a failure to show. Destroying it disposes it.
class RewardedAd
{
public:
    struct Callbacks
    {
        std::function<void()> earned;
        std::function<void()> dismissed;
        std::function<void(QString message)> failedToShow;
    };
    virtual ~RewardedAd() = default;
    virtual void show(Callbacks callbacks) = 0;
};

// Loads rewarded ads from the host's ads SDK. `done` runs exactly once per load, with the ad or
// with the failure text; it may run before load returns.
class RewardedAdLoader
{
public:
    using Done = std::function<void(std::unique_ptr<RewardedAd> ad, QString error)>;
    virtual ~RewardedAdLoader() = default;
    virtual void load(Done done) = 0;
};

// This host has no ads SDK: every load fails at once.
class UnsupportedRewardedAdLoader final : public RewardedAdLoader
{
public:
    static const QString Unsupported; // "Ads not supported on this platform"
    void load(Done done) override;
};

// Keeps at most one rewarded ad ready for the moment viewer and hands it out.
class MomentRewardedAdPool final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultWait{30000};
    static constexpr std::chrono::milliseconds DefaultRetryStep{2000};

    // Null loader: this host's (no ads).
    explicit MomentRewardedAdPool(std::unique_ptr<RewardedAdLoader> loader = {},
                                  std::chrono::milliseconds wait = DefaultWait,
                                  std::chrono::milliseconds retryStep = DefaultRetryStep,
                                  QObject* parent = nullptr);
    ~MomentRewardedAdPool() override;
    // The pool the moment viewers of this context share; none for a detached context.
    static MomentRewardedAdPool* of(const ServicesContext& services);

    // Starts loading when no ad is held and no load runs; does not wait for it.
    void prime();
    // The held ad, else the next one loaded within the wait; null when none came, at once when
    // the loader says this host has no ads.
    QCoro::Task<std::unique_ptr<RewardedAd>> takeWhenReady();

    bool hasReadyAd() const { return bool(m_readyAd); }
    bool isLoading() const { return m_isLoading; }
    QString lastLoadError() const { return m_lastLoadError; }

Q_SIGNALS:
    // The running load attempt ended (with an ad or a failure).
    void attemptCompleted();

private:
    void startLoad();

    std::unique_ptr<RewardedAdLoader> m_loader;
    std::chrono::milliseconds m_wait;
    std::chrono::milliseconds m_retryStep;
    std::unique_ptr<RewardedAd> m_readyAd;
    bool m_isLoading = false;
    QString m_lastLoadError;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace korvantis
