/*
 * Sends download notifications to the desktop's notification server and turns clicks on them back
 * into open requests. show() makes an asynchronous Notify call, whose answer supplies the server's
 * id; later updates replace that id, and onActionInvoked() looks up targets by it. The reply
 * handler also sends the update held back while the first call was pending.
 */
#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;
const QString Interface = u"org.freedesktop.Notifications"_s;

} // namespace

const QString FreedesktopNotifications::OpenAction = u"open_download"_s;

FreedesktopNotifications::FreedesktopNotifications(QObject* parent) : DesktopNotifications(parent)
{
    QDBusConnection::sessionBus().connect(Service, Path, Interface, u"ActionInvoked"_s, this,
                                          SLOT(onActionInvoked(uint, QString)));
}

bool FreedesktopNotifications::isAvailable()
{
    if (!m_available) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
        bool available = false;
        if (names) {
            available = names->isServiceRegistered(Service).value();
            // A server that is not running yet still counts if the bus can start it on demand.
            if (!available) {
                const QDBusReply<QStringList> activatable = names->activatableServiceNames();
                available = activatable.isValid() && activatable.value().contains(Service);
            }
        }
        m_available = available;
    }
    return *m_available;
}

void FreedesktopNotifications::show(const FileNotification& notification)
{
    if (m_awaitingId.contains(notification.id)) {
        m_held.insert(notification.id, notification);
        return;
    }
    if (!m_serverIds.contains(notification.id))
        m_awaitingId.insert(notification.id);

    QStringList actions;
    QVariantMap hints{
        {u"category"_s, notification.inProgress ? u"transfer"_s : u"transfer.complete"_s},
        // Low while in progress (quiet), normal when done.
        {u"urgency"_s, QVariant::fromValue<uchar>(notification.inProgress ? 0 : 1)},
        {u"desktop-entry"_s, u"korvantis-communities"_s},
    };
    if (notification.inProgress) {
        hints.insert(u"value"_s, qBound(0, notification.progress, 100));
        hints.insert(u"suppress-sound"_s, true);
        hints.insert(u"resident"_s, true);
    }
    // Actions go as pairs of key and label; the key "default" stands for a click on the
    // notification itself.
    if (!notification.openTarget.isEmpty())
        actions = {u"default"_s, u"Open"_s, OpenAction, u"Open"_s};

    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"Notify"_s);
    // An id of 0 to replace asks for a new notification. A timeout of 0 never expires; -1 leaves
    // it to the server.
    call << u"Korvantis Communities"_s << m_serverIds.value(notification.id, 0u) << QString()
         << notification.title << notification.body << actions << hints
         << int(notification.inProgress ? 0 : -1);
    // If calls 4 and 5 go out for one id and 4 is answered last, the newest serial is 5 and a
    // server id is stored, so the answer to 4 is ignored.
    const quint64 serial = ++m_serial;
    m_latestRequest.insert(notification.id, serial);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, id = notification.id, target = notification.openTarget, serial] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                // Cleared even when the call failed, or updates for this id would be held for
                // good. It must also precede the show() below, which would otherwise hold the
                // update again.
                const bool wasAwaiting = m_awaitingId.remove(id);
                // An older update answering after a newer one must not take over its id.
                if (!reply.isError() &&
                    (m_latestRequest.value(id) == serial || !m_serverIds.contains(id))) {
                    m_serverIds.insert(id, reply.value());
                    if (target.isEmpty())
                        m_targets.remove(reply.value());
                    else
                        m_targets.insert(reply.value(), target);
                }
                if (wasAwaiting && m_held.contains(id))
                    show(m_held.take(id));
            });
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString& actionKey)
{
    if (actionKey != u"default"_s && actionKey != OpenAction)
        return;
    // An id with no stored target, such as one from another program's notification, gives an empty
    // string and no request.
    const QString target = m_targets.value(serverId).trimmed();
    if (!target.isEmpty())
        Q_EMIT openRequested(target);
}

} // namespace korvantis
