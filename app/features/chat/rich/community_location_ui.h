#pragma once

#include "services_context.h"

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE(<QQuickItem>)

class QQuickItem;

namespace korvantis {

// The chat's two ways into the location views. Both return at once with the shown popup (null
// when `context` is in no QML engine).
class CommunityLocationUI : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Opens the location sheet over the window of `context`; onSubmit(place) runs at most once,
    // after the sheet has closed, and never when the sheet is dismissed.
    Q_INVOKABLE QObject* showLocationCreationDrawer(QQuickItem* context, QJSValue onSubmit);
    // Shows the full-window map of one place on the caller's `services`; the page gives no
    // result.
    Q_INVOKABLE QObject* showLocationViewer(QQuickItem* context,
                                            korvantis::ServicesContextHolder* services,
                                            const QString& address, const QString& title,
                                            double latitude, double longitude);
};

} // namespace korvantis
