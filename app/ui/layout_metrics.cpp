#include "layout_metrics.h"

#include <QQmlEngine>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace korvantis {

QQuickItem* LayoutMetrics::paneOf(QObject* object)
{
    QObject* declared = object;
    while (declared && !qobject_cast<QQuickItem*>(declared))
        declared = declared->parent();
    for (auto* item = qobject_cast<QQuickItem*>(declared); item; item = item->parentItem()) {
        const QString name = item->objectName();
        if (name == u"tabScreenHost"_s || name == u"narrowLayout"_s) {
            if (!item->isVisible())
                return nullptr;
            // An item of the shell, owned by its parent there: QML only reads it.
            QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
            return item;
        }
    }
    return nullptr;
}

} // namespace korvantis
