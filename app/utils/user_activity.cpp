/*
 * Tracks input with one single-shot timer: the application-wide event filter passes input to
 * wake(), which restarts the countdown, and the timeout sets the resting flag. restingChanged is
 * emitted only when the flag flips.
 */
#include "user_activity.h"

#include <QCoreApplication>
#include <QEvent>

namespace korvantis {

UserActivity::UserActivity(QObject* parent) : QObject(parent)
{
    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(DefaultRestAfterMs);
    connect(&m_restTimer, &QTimer::timeout, this, [this] {
        m_resting = true;
        Q_EMIT restingChanged();
    });
    m_restTimer.start();
    QCoreApplication::instance()->installEventFilter(this);
}

UserActivity::~UserActivity()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void UserActivity::setRestAfter(int ms)
{
    if (ms == m_restTimer.interval())
        return;
    m_restTimer.setInterval(ms);
    // While resting, the timer has already fired; starting it again would announce resting a
    // second time with no change.
    if (!m_resting)
        m_restTimer.start();
    Q_EMIT restAfterChanged();
}

bool UserActivity::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
        // Each input reaches the window and then the item it is for: only the window's counts.
        if (watched->isWindowType())
            wake();
        break;
    default:
        break;
    }
    // False lets the event go on to its receiver; this filter only watches.
    return false;
}

void UserActivity::wake()
{
    m_restTimer.start();
    if (m_resting) {
        m_resting = false;
        Q_EMIT restingChanged();
    }
}

} // namespace korvantis
