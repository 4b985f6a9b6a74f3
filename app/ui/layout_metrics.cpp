#include "layout_metrics.h"

#include "shell_pane.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace korvantis {

namespace {

QQuickItem* declaredItem(QObject* object)
{
    while (object && !qobject_cast<QQuickItem*>(object))
        object = object->parent();
    return qobject_cast<QQuickItem*>(object);
}

// The pane among `item`'s visual ancestors (itself included), null when hidden or none;
// `inPopup` says whether the way up passed a popup's own item.
QQuickItem* paneAbove(QQuickItem* item, bool* inPopup = nullptr)
{
    for (; item; item = item->parentItem()) {
        if (ShellPane::of(item)) {
            if (!item->isVisible())
                return nullptr;
            // An item of the shell, owned by its parent there: QML only reads it.
            QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
            return item;
        }
        if (inPopup && item->inherits("QQuickPopupItem"))
            *inPopup = true;
    }
    return nullptr;
}

QPointer<QQuickItem>& lastUsed()
{
    static QPointer<QQuickItem> item;
    return item;
}

// The item a pointer handler (a TapHandler) or an item grabbing the point belongs to.
QQuickItem* itemOf(QObject* grabber)
{
    if (auto* item = qobject_cast<QQuickItem*>(grabber))
        return item;
    return grabber ? qobject_cast<QQuickItem*>(grabber->parent()) : nullptr;
}

// Sees every event on its way to a window: a release still knows who took the press.
class UsedControlFollower : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Asked without a cast: a window's last release comes while it is destroyed, no longer
        // a QQuickWindow.
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonRelease && type != QEvent::TouchEnd &&
             type != QEvent::KeyPress) ||
            !watched->inherits("QQuickWindow"))
            return false;
        auto* window = static_cast<QQuickWindow*>(watched);
        if (type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd) {
            auto* pointer = static_cast<QPointerEvent*>(event);
            if (pointer->pointCount() > 0) {
                const QEventPoint& point = pointer->point(0);
                QQuickItem* item = itemOf(pointer->exclusiveGrabber(point));
                const auto passive = pointer->passiveGrabbers(point);
                if (!item && !passive.isEmpty())
                    item = itemOf(passive.constFirst());
                if (item)
                    lastUsed() = item;
            }
        } else {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                key == Qt::Key_Select)
                lastUsed() = window->activeFocusItem();
        }
        return false;
    }
};

} // namespace

QRectF LayoutMetrics::lastUsedBox(QQuickItem* item)
{
    QQuickItem* used = lastUsed();
    if (!item || !used || !used->isVisible() || used->window() != item->window())
        return {};
    return used->mapRectToItem(item, QRectF(0, 0, used->width(), used->height()));
}

void LayoutMetrics::followUsedControls()
{
    static UsedControlFollower* follower = nullptr;
    if (follower || !qApp)
        return;
    follower = new UsedControlFollower(qApp);
    qApp->installEventFilter(follower);
}

QQuickItem* LayoutMetrics::paneOf(QObject* object)
{
    return paneAbove(declaredItem(object));
}

QQuickItem* LayoutMetrics::paneUnder(QObject* object)
{
    for (QQuickItem* declared = declaredItem(object); declared;) {
        bool inPopup = false;
        if (QQuickItem* pane = paneAbove(declared, &inPopup))
            return pane;
        // Shown in a popup (a sheet, a drawer), which the window's overlay holds: what the
        // popup's owner is in.
        declared = inPopup ? declaredItem(declared->parent()) : nullptr;
    }
    return nullptr;
}

} // namespace korvantis
