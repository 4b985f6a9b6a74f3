#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqml.h>

class QQmlEngine;

namespace korvantis {

// Gives the memory of a closed page back to the system. A chat leaves behind objects its
// scripts owned until the engine next collects them, and freed memory that the C heap keeps for
// reuse (glibc returns only the top of its heap by itself), so without this a closed chat kept
// its size for the rest of the run. `pageClosed()` is called by such pages as they go; a few
// seconds later, once their deferred deletions have run, the engine collects its garbage, the
// windows' scene graphs drop their cached pipelines and glyph textures, the engine drops the
// compiled types nothing uses any more, and the heap returns its free pages. Closing several
// pages at once costs one reclaim.
// Made by the engine as a QML singleton and owned by it.
class MemoryReclaimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int DelayMs = 3000;
    static constexpr int TrimDelayMs = 1000;

    explicit MemoryReclaimer(QQmlEngine* engine);
    static MemoryReclaimer* create(QQmlEngine* engine, QJSEngine*);

    Q_INVOKABLE void pageClosed();

private:
    void reclaim();

    QPointer<QQmlEngine> m_engine;
    QTimer m_timer;
};

} // namespace korvantis
