#include "features/moments/moment_rewarded_ad_pool.h"

#include "services_context.h"
#include "supabase/signal_wait.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString UnsupportedRewardedAdLoader::Unsupported = u"Ads not supported on this platform"_s;

void UnsupportedRewardedAdLoader::load(Done done)
{
    done(nullptr, Unsupported);
}

MomentRewardedAdPool* MomentRewardedAdPool::of(const ServicesContext& services)
{
    return services.shared<MomentRewardedAdPool>(
        [] { return std::make_unique<MomentRewardedAdPool>(); });
}

MomentRewardedAdPool::MomentRewardedAdPool(std::unique_ptr<RewardedAdLoader> loader,
                                           std::chrono::milliseconds wait,
                                           std::chrono::milliseconds retryStep, QObject* parent)
    : QObject(parent), m_loader(std::move(loader)), m_wait(wait), m_retryStep(retryStep)
{
    if (!m_loader)
        m_loader = std::make_unique<UnsupportedRewardedAdLoader>();
}

MomentRewardedAdPool::~MomentRewardedAdPool()
{
    *m_alive = false;
}

void MomentRewardedAdPool::prime()
{
    startLoad();
}

void MomentRewardedAdPool::startLoad()
{
    if (m_readyAd || m_isLoading)
        return;
    m_isLoading = true;
    // The loader may answer after the pool is gone (a real SDK's callback).
    m_loader->load([this, alive = m_alive](std::unique_ptr<RewardedAd> ad, QString error) {
        if (!*alive)
            return;
        m_isLoading = false;
        if (ad)
            m_readyAd = std::move(ad);
        else
            m_lastLoadError = error;
        Q_EMIT attemptCompleted();
    });
}

QCoro::Task<std::unique_ptr<RewardedAd>> MomentRewardedAdPool::takeWhenReady()
{
    QPointer<MomentRewardedAdPool> self(this);
    const QDeadlineTimer deadline(m_wait);
    while (self && !deadline.hasExpired()) {
        if (m_readyAd) {
            std::unique_ptr<RewardedAd> ad = std::move(m_readyAd);
            prime();
            co_return ad;
        }
        prime();
        // No load here can ever succeed: waiting would only keep the viewer busy.
        if (!m_isLoading && m_lastLoadError == UnsupportedRewardedAdLoader::Unsupported)
            break;
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (remaining <= std::chrono::milliseconds::zero())
            break;
        if (m_isLoading) {
            co_await supabase::signalWithin(this, &MomentRewardedAdPool::attemptCompleted,
                                            remaining);
        } else {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(std::min(m_retryStep, remaining));
            co_await timer;
        }
    }
    co_return std::unique_ptr<RewardedAd>();
}

} // namespace korvantis
