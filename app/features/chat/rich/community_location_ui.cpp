/*
 * Creates the chat's location popups from QML files and shows them over the window of the item
 * that asked. Both entry points only assemble initial properties; openPopup does the creating,
 * parenting and opening, and arranges the popup's deletion. Results do not come back through the
 * return value: the sheet receives a callback as a property.
 */
#include "community_location_ui.h"

#include "utils/logging.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The window's content item, where a popup covers the whole window.
QQuickItem* hostOf(QQuickItem* context)
{
    // An item that is in no window yet serves as the host itself.
    QQuickWindow* window = context->window();
    return window ? window->contentItem() : context;
}

// Makes a popup of the module over the context's window, opens it and drops it once closed.
QObject* openPopup(QQuickItem* context, const QString& file, const QVariantMap& properties)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, QUrl(u"qrc:/qt/qml/Korvantis/features/chat/rich/"_s + file));
    QVariantMap initial = properties;
    // The visual parent is an initial property, so the popup has it before its bindings and
    // completion handlers run.
    initial.insert(u"parent"_s, QVariant::fromValue(hostOf(context)));
    QObject* popup = component.createWithInitialProperties(initial, qmlContext(context));
    if (!popup) {
        qCWarning(lcLocation) << "location view failed to load:" << component.errorString();
        return nullptr;
    }
    // This is the ownership parent, separate from the visual one: a popup still open when its host
    // is destroyed goes with it.
    popup->setParent(hostOf(context));
    // The connection is made by name because the popup's type is known here only as QObject.
    // deleteLater waits for the event loop, so other handlers of closed can still use the popup.
    QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
    QMetaObject::invokeMethod(popup, "open");
    return popup;
}

} // namespace

QObject* CommunityLocationUI::showLocationCreationDrawer(QQuickItem* context, QJSValue onSubmit)
{
    return openPopup(context, u"LocationSheet.qml"_s,
                     {{u"submitCallback"_s, QVariant::fromValue(onSubmit)}});
}

QObject* CommunityLocationUI::showLocationViewer(QQuickItem* context,
                                                 ServicesContextHolder* services,
                                                 const QString& address, const QString& title,
                                                 double latitude, double longitude)
{
    const QVariantMap location{
        {u"title"_s, title},       {u"name"_s, title},          {u"address"_s, address},
        {u"latitude"_s, latitude}, {u"longitude"_s, longitude},
    };
    return openPopup(context, u"LocationViewerPage.qml"_s,
                     {{u"services"_s, QVariant::fromValue(services)}, {u"location"_s, location}});
}

} // namespace korvantis
