#include "features/moments/moment_monetization_mvp_service.h"

#include "data/backend_results.h"
#include "data/moment_repository.h"
#include "utils/logging.h"

#include <QJsonObject>
#include <QPointer>
#include <chrono>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

void logInfo(const QString& text)
{
    qCInfo(lcBackend).noquote() << text;
}

void logWarning(const QString& text)
{
    qCWarning(lcBackend).noquote() << text;
}

const QString AlreadyCounted = u"This rewarded ad was already counted."_s;

bool isUniqueViolation(const supabase::Error& error)
{
    return error.code == u"23505"_s;
}

} // namespace

MomentMonetizationMvpService* MomentMonetizationMvpService::of(const ServicesContext& services)
{
    // The identity's context must not hold the shared instances: it would keep itself alive.
    return services.shared<MomentMonetizationMvpService>([&services] {
        return std::make_unique<MomentMonetizationMvpService>(
            MomentViewerIdentity(services.detachedFromShared()));
    });
}

MomentMonetizationMvpService::MomentMonetizationMvpService(MomentViewerIdentity identity,
                                                           MicrosClock clock)
    : m_identity(std::move(identity)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            using namespace std::chrono;
            return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        };
}

QString MomentMonetizationMvpService::buildRewardedAdId(const MomentEntryRef& entry) const
{
    return u"admob:"_s + entry.stableKey + u":"_s + QString::number(m_clock());
}

MomentZapState MomentMonetizationMvpService::buildZapState()
{
    return MomentMonetizationService::zeroState();
}

QString MomentMonetizationMvpService::rewardErrorLine(const QString& rewardId,
                                                      const supabase::Error& error)
{
    if (error.status == 0)
        return u"[MomentReward][Write failure] reward="_s + rewardId + u" error="_s +
               error.toString();
    const auto orNull = [](const QString& text) { return text.isEmpty() ? u"null"_s : text; };
    const QString details = error.details.isNull() || error.details.isUndefined()
                                ? u"null"_s
                                : error.details.toVariant().toString();
    return u"[MomentReward][PostgREST] reward="_s + rewardId + u" code="_s + orNull(error.code) +
           u" message="_s + orNull(error.message) + u" details="_s + details + u" hint="_s +
           (error.hint.isEmpty() ? u"-"_s : error.hint);
}

QCoro::Task<MomentMonetizationMvpService::Outcome>
MomentMonetizationMvpService::recordRewardedCompletion(MomentEntryRef entry, QString rewardId) const
{
    const QString creatorId = entry.senderId.trimmed();
    if (creatorId.isEmpty())
        co_return Outcome{false, false,
                          u"This moment has no creator ID, so its Zap cannot be recorded."_s};
    const auto fail = [rewardId](const supabase::Error& error) {
        logWarning(rewardErrorLine(rewardId, error));
        return Outcome{false, false, u"Vez izozu could not be saved: "_s + error.toString()};
    };

    const MomentRepository moments(m_identity.services());
    if (!moments.hasBackend())
        co_return fail(noBackendError());
    const auto existing = co_await moments.rewardEvent(rewardId);
    if (!existing)
        co_return fail(existing.error());
    if (existing.value())
        co_return Outcome{true, true, AlreadyCounted};

    const auto actor = co_await m_identity.resolve();
    if (!actor)
        co_return fail(actor.error());
    const QJsonObject event{
        {u"creator_id"_s, creatorId},    {u"actor_id"_s, actor.value()},
        {u"viewer_id"_s, actor.value()}, {u"ad_network"_s, u"admob"_s},
        {u"reward_id"_s, rewardId},      {u"zap_delta"_s, 1},
    };
    const auto inserted = co_await moments.insertRewardEvent(event);
    // The same reward stored by another attempt between the check and the insert.
    if (!inserted && isUniqueViolation(inserted.error()))
        co_return Outcome{true, true, AlreadyCounted};
    if (!inserted)
        co_return fail(inserted.error());
    logInfo(u"[MomentReward][Saved] creator_id="_s + creatorId + u" actor_id="_s + actor.value() +
            u" reward_id="_s + rewardId + u" zap_delta=1"_s);
    co_return Outcome{true, false, {}};
}

} // namespace korvantis
