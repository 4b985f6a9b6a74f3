/*
 * Carries notification data between the host and C++ callbacks over the one channel
 * channels::Notifications. Events the host pushes reach the handler set by
 * listenForNotificationTaps, which picks a callback by method name and passes it to deliver. The
 * other coroutines ask the host themselves through invokeMethod and await its answer. Data from
 * both directions goes through toPayload, which accepts only maps and turns their values into
 * text. No state is kept here, and a failed request gives nullopt rather than an exception.
 */
#include "notification_handler.h"

#include "utils/logging.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString noChannelsError()
{
    return u"no host channels to reach the host through"_s;
}

// The payload lives in this coroutine's frame, so it outlasts the awaited callback. The host gets
// an empty answer whether or not a callback ran.
QCoro::Task<QVariant> deliver(NotificationHandler::Callback callback, QVariant argument)
{
    const std::optional<NotificationPayload> payload = NotificationHandler::toPayload(argument);
    if (payload && callback)
        co_await callback(*payload);
    co_return QVariant();
}

} // namespace

std::optional<NotificationPayload> NotificationHandler::toPayload(const QVariant& value)
{
    // The type is checked first because toMap() gives an empty map for a value it cannot convert,
    // which would pass for a valid payload without entries.
    const QMetaType type = value.metaType();
    if (type != QMetaType::fromType<QVariantMap>() && type != QMetaType::fromType<QVariantHash>())
        return std::nullopt;
    NotificationPayload payload;
    const QVariantMap map = value.toMap();
    // Keys with a null value are kept with an empty text; a number such as 7 becomes "7", and a
    // nested map, which has no text form, becomes empty.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        payload.insert(it.key(), it.value().isNull() ? QString() : it.value().toString());
    return payload;
}

QString NotificationHandler::describeFailure(const NativeChannels::CallResult& result,
                                             const QString& method)
{
    // Tested before the error text, so that this message names the method and channel whatever the
    // result carries.
    if (result.status == NativeChannels::CallResult::Status::NotImplemented)
        return u"no implementation found for method %1 on channel %2"_s.arg(
            method, channels::Notifications);
    return result.error.isEmpty() ? u"%1 failed"_s.arg(method) : result.error;
}

void NotificationHandler::listenForNotificationTaps(NativeChannels* channels, Callback onTapped,
                                                    Callback onInApp, Callback onInlineReply)
{
    if (!channels)
        return;
    // The handler hands its callbacks to a coroutine by value: replacing the handler while a
    // callback still waits must not pull them from under it.
    channels->setMethodCallHandler(channels::Notifications, [onTapped, onInApp, onInlineReply](
                                                                QString method, QVariant argument) {
        // Stays empty for an unknown method name, and deliver then skips the call.
        Callback callback;
        if (method == "notificationTapped"_L1)
            callback = onTapped;
        else if (method == "inAppNotification"_L1)
            callback = onInApp;
        else if (method == "notificationInlineReply"_L1)
            callback = onInlineReply;
        return deliver(std::move(callback), std::move(argument));
    });
}

QCoro::Task<std::optional<NotificationPayload>>
NotificationHandler::getNotificationPayload(NativeChannels* channels)
{
    const QString method = u"getNotificationPayload"_s;
    if (!channels) {
        qCWarning(lcNotifications).noquote()
            << "[NotificationHandler] getNotificationPayload error:" << noChannelsError();
        co_return std::nullopt;
    }
    const NativeChannels::CallResult result =
        co_await channels->invokeMethod(channels::Notifications, method);
    if (!result.ok()) {
        qCWarning(lcNotifications).noquote()
            << "[NotificationHandler] getNotificationPayload error:"
            << describeFailure(result, method);
        co_return std::nullopt;
    }
    // A null answer is a success without a payload. It has to leave here, since toPayload would
    // reject it and the warning below would report an error.
    if (result.value.isNull())
        co_return std::nullopt;
    std::optional<NotificationPayload> payload = toPayload(result.value);
    if (!payload)
        qCWarning(lcNotifications).noquote()
            << "[NotificationHandler] getNotificationPayload error:"
            << u"the host answered %1 instead of a map"_s.arg(
                   QString::fromLatin1(result.value.typeName()));
    co_return payload;
}

QCoro::Task<std::optional<NotificationPayload>>
NotificationHandler::getPendingInlineReply(NativeChannels* channels)
{
    if (!channels)
        co_return std::nullopt;
    const NativeChannels::CallResult result =
        co_await channels->invokeMethod(channels::Notifications, u"getPendingInlineReply"_s);
    // Unlike getNotificationPayload, this logs nothing: a failed call, a null answer and an answer
    // that is not a map all give nullopt.
    if (!result.ok())
        co_return std::nullopt;
    co_return toPayload(result.value);
}

QCoro::Task<void> NotificationHandler::clearPendingInlineReply(NativeChannels* channels)
{
    if (!channels)
        co_return;
    // Whatever the host answers, there is nothing left to do.
    co_await channels->invokeMethod(channels::Notifications, u"clearPendingInlineReply"_s);
}

} // namespace korvantis
