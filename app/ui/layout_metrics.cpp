#include "layout_metrics.h"

#include <QQmlEngine>
#include <QQuickItem>

using namespace Qt::StringLiterals;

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
        const QString name = item->objectName();
        if (name == u"tabScreenHost"_s || name == u"narrowLayout"_s) {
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

} // namespace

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
