#include "caret_blink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace korvantis {

CaretBlink::CaretBlink(QObject* parent) : QObject(parent)
{
    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(DefaultRestAfterMs);
    // Without a GUI (a headless program) there is no caret and no style hints to read.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    connect(&m_restTimer, &QTimer::timeout, this, [this] {
        m_resting = true;
        // A flash time of 0 shows the caret without blinking.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    });
    m_restTimer.start();
    QCoreApplication::instance()->installEventFilter(this);
}

CaretBlink::~CaretBlink()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
        if (m_resting)
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
}

void CaretBlink::setRestAfter(int ms)
{
    m_restTimer.setInterval(ms);
    if (!m_resting && m_restTimer.isActive())
        m_restTimer.start();
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        // Each input reaches the window and then the item it is for: only the window's counts.
        if (watched->isWindowType())
            wake();
        break;
    case QEvent::InputMethod: // sent straight to the focused item
        wake();
        break;
    default:
        break;
    }
    return false;
}

void CaretBlink::wake()
{
    m_restTimer.start();
    if (m_resting) {
        m_resting = false;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
}

} // namespace korvantis
