#pragma once

#include "data/saved_account_lookup.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>

namespace korvantis {

class NotificationPermission;

// Stores this installation's push token in `fcm_tokens` under the user's profile id.
class CommunityPushRegistrationService
{
public:
    // What a run talks to: the backend, host channels and clock of `services`; the
    // notification permission (none: the desktop's, which has none to ask) and the saved-account
    // lookup (none: the installation's first saved account).
    struct Dependencies
    {
        ServicesContext services;
        NotificationPermission* permission = nullptr;
        SavedAccountLookup savedAccountId;
    };

    CommunityPushRegistrationService() = delete;

    // Asks for the permission, reads the token and device details from the host, resolves the
    // profile and upserts the row. Never fails: every outcome is a log line or a silent stop.
    static QCoro::Task<void> registerCurrentDevice(Dependencies dependencies);
};

} // namespace korvantis
