/*
 * Runs one start-up task and turns its completion into a flag and a signal that wait() can suspend
 * on.
 */
#include "app_startup.h"

#include "utils/logging.h"

#include <QCoro/QCoroSignal>

namespace korvantis {

bool AppStartup::assign(QCoro::Task<void> operation)
{
    if (m_assigned) {
        qCCritical(lcStartup) << "appStartup is already assigned; a second assignment is refused";
        return false;
    }
    m_assigned = true;
    QCoro::connect(std::move(operation), this, [this] {
        // Set before the signal, so a wait() that starts later returns at once.
        m_finished = true;
        Q_EMIT finishedChanged();
    });
    return true;
}

QCoro::Task<void> AppStartup::wait()
{
    if (!m_finished)
        co_await qCoro(this, &AppStartup::finishedChanged);
}

} // namespace korvantis
