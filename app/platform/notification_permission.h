#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace korvantis {

// The system's permission to show notifications, as a host that has one offers it.
class NotificationPermission
{
public:
    enum class Status { Granted, Denied, PermanentlyDenied };

    // A status, or the reason the facility could not answer.
    struct Answer
    {
        Status status = Status::Denied;
        QString error; // non-empty: no status was obtained

        bool ok() const { return error.isEmpty(); }
    };

    virtual ~NotificationPermission() = default;

    virtual QCoro::Task<Answer> status() = 0;
    // Shows the system's request when the host has one; the status afterwards.
    virtual QCoro::Task<Answer> request() = 0;
};

// The desktop has no notification-permission facility: every question fails.
class UnavailableNotificationPermission final : public NotificationPermission
{
public:
    QCoro::Task<Answer> status() override;
    QCoro::Task<Answer> request() override;
};

} // namespace korvantis
