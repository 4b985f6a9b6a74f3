#include "layout_metrics.h"

#include <QQmlEngine>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace korvantis {

QQuickItem* LayoutMetrics::paneOf(QObject* object)
{
    for (QObject* owner = object; owner;) {
        while (owner && !qobject_cast<QQuickItem*>(owner))
            owner = owner->parent();
        auto* declared = qobject_cast<QQuickItem*>(owner);
        if (!declared)
            return nullptr;
        bool inPopup = false;
        for (QQuickItem* item = declared; item; item = item->parentItem()) {
            const QString name = item->objectName();
            if (name == u"tabScreenHost"_s || name == u"narrowLayout"_s) {
                if (!item->isVisible())
                    return nullptr;
                // An item of the shell, owned by its parent there: QML only reads it.
                QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
                return item;
            }
            inPopup = inPopup || item->inherits("QQuickPopupItem");
        }
        // Shown in a popup (a sheet, a drawer), which the window's overlay holds: the item
        // belongs where the popup's owner is, e.g. the pane a drawer was opened from.
        owner = inPopup ? declared->parent() : nullptr;
    }
    return nullptr;
}

} // namespace korvantis
