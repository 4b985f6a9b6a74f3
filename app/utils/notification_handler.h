#pragma once

#include "platform/native_channels.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace korvantis {

// A notification as the host hands it over: text keys to text values (null values arrive as "").
using NotificationPayload = QMap<QString, QString>;

// The notification hand-off with the host application over the channel
// "com.korvantis.communities/notifications" of the given host channels (none: nothing to reach,
// logged where an answer was expected). Static operations only.
class NotificationHandler
{
public:
    using Callback = std::function<QCoro::Task<void>(NotificationPayload)>;

    NotificationHandler() = delete;

    // Installs the handler for the host's calls, replacing any earlier one: "notificationTapped"
    // goes to onTapped, "inAppNotification" to onInApp, "notificationInlineReply" to
    // onInlineReply. Calls whose argument is not a map, and other methods, are ignored.
    static void listenForNotificationTaps(NativeChannels* channels, Callback onTapped,
                                          Callback onInApp, Callback onInlineReply);

    // The notification that launched the program; nothing when there is none or the host failed
    // (logged).
    static QCoro::Task<std::optional<NotificationPayload>>
    getNotificationPayload(NativeChannels* channels);
    // A reply typed into a notification while the program was not running; nothing otherwise.
    static QCoro::Task<std::optional<NotificationPayload>>
    getPendingInlineReply(NativeChannels* channels);
    // Never fails.
    static QCoro::Task<void> clearPendingInlineReply(NativeChannels* channels);

    // The text form of a map from the host; nothing when the value is not a map.
    static std::optional<NotificationPayload> toPayload(const QVariant& value);
    // A failed channel call as one line for the logs.
    static QString describeFailure(const NativeChannels::CallResult& result, const QString& method);
};

} // namespace korvantis
