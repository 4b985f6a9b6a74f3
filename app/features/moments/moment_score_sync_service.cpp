#include "features/moments/moment_score_sync_service.h"

#include "services_context.h"

namespace korvantis {

MomentScoreSyncService::MomentScoreSyncService(QObject* parent) : QObject(parent) {}

MomentScoreSyncService* MomentScoreSyncService::of(const ServicesContext& services)
{
    return services.shared<MomentScoreSyncService>(
        [] { return std::make_unique<MomentScoreSyncService>(); });
}

int MomentScoreSyncService::notifyUpdated()
{
    const int before = m_revision++;
    Q_EMIT revisionChanged(m_revision);
    return before;
}

} // namespace korvantis
