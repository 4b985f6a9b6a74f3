#include "reader_press.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

namespace korvantis {

namespace {

constexpr char Wired[] = "_readerPressWired";

// Child of the button, so that it goes with it; the receiver of its accessibility object's Press.
class ButtonClick : public QObject
{
    Q_OBJECT

public:
    explicit ButtonClick(QQuickItem* button) : QObject(button), m_button(button) {}

public Q_SLOTS:
    void click()
    {
        if (!m_button || !m_button->isEnabled() || !m_button->isVisible())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_button, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_button, &release);
    }

private:
    QPointer<QQuickItem> m_button;
};

} // namespace

bool ReaderPress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ChildAdded || !watched->inherits("QQuickAbstractButton"))
        return false;
    // The child is still being made: looked at once it is.
    QMetaObject::invokeMethod(
        this,
        [this, button = QPointer<QObject>(watched),
         child = QPointer<QObject>(static_cast<QChildEvent*>(event)->child())] {
            if (button && child)
                wire(button, child);
        },
        Qt::QueuedConnection);
    return false;
}

void ReaderPress::wire(QObject* button, QObject* attached)
{
    if (qstrcmp(attached->metaObject()->className(), "QQuickAccessibleAttached") != 0 ||
        attached->property(Wired).toBool())
        return;
    auto* item = qobject_cast<QQuickItem*>(button);
    if (!item)
        return;
    attached->setProperty(Wired, true);
    QObject::connect(attached, SIGNAL(pressAction()), new ButtonClick(item), SLOT(click()));
}

} // namespace korvantis

#include "reader_press.moc"
