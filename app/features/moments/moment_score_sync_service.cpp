#include "features/moments/moment_score_sync_service.h"

namespace korvantis {

MomentScoreSyncService::MomentScoreSyncService(QObject* parent) : QObject(parent) {}

int MomentScoreSyncService::notifyUpdated()
{
    const int before = m_revision++;
    Q_EMIT revisionChanged(m_revision);
    return before;
}

} // namespace korvantis
