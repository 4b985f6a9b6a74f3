#include "utils/memory_reclaimer.h"

#include <QQmlEngine>
#include <malloc.h>

namespace korvantis {

MemoryReclaimer::MemoryReclaimer(QQmlEngine* engine) : m_engine(engine)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoryReclaimer::reclaim);
}

MemoryReclaimer* MemoryReclaimer::create(QQmlEngine* engine, QJSEngine*)
{
    return new MemoryReclaimer(engine);
}

void MemoryReclaimer::pageClosed()
{
    m_timer.start();
}

void MemoryReclaimer::reclaim()
{
    if (m_engine)
        m_engine->collectGarbage();
    // The objects the collection let go are deleted from the event loop: return the heap's free
    // pages after that.
    QTimer::singleShot(0, this, [] { malloc_trim(0); });
}

} // namespace korvantis
