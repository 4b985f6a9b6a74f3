#include "notification_permission.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {
NotificationPermission::Answer unavailable()
{
    return {NotificationPermission::Status::Denied,
            u"notification permission is not available on this host"_s};
}
} // namespace

QCoro::Task<NotificationPermission::Answer> UnavailableNotificationPermission::status()
{
    co_return unavailable();
}

QCoro::Task<NotificationPermission::Answer> UnavailableNotificationPermission::request()
{
    co_return unavailable();
}

} // namespace korvantis
