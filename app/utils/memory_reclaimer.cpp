#include "utils/memory_reclaimer.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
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
    // The scene graph keeps what the closed page drew with (pipelines, glyph textures) for as
    // long as the window lives; it makes again at the next frame what is still drawn.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            quick->releaseResources();
    }
    // The objects the collection let go are deleted from the event loop, and the renderer
    // releases at its next frame. After that the engine drops the compiled types no object
    // uses any more (a closed chat's), and the heap returns its free pages.
    QTimer::singleShot(TrimDelayMs, this, [this] {
        if (m_engine)
            m_engine->trimComponentCache();
        malloc_trim(0);
    });
}

} // namespace korvantis
