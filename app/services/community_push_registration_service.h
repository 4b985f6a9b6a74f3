#pragma once

#include "services/saved_account_lookup.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>

namespace supabase {
class Client;
}

namespace korvantis {

class NativeChannels;
class NotificationPermission;

// Stores this installation's push token in `fcm_tokens` under the user's profile id.
class CommunityPushRegistrationService
{
public:
    // What a run talks to. Unset members come from the application (backend, host channels,
    // the saved accounts) or are the desktop's (no notification permission).
    struct Dependencies
    {
        supabase::Client* backend = nullptr;
        NativeChannels* channels = nullptr;
        NotificationPermission* permission = nullptr;
        SavedAccountLookup savedAccountId;
        std::function<QDateTime()> now;
    };

    CommunityPushRegistrationService() = delete;

    // Asks for the permission, reads the token and device details from the host, resolves the
    // profile and upserts the row. Never fails: every outcome is a log line or a silent stop.
    static QCoro::Task<void> registerCurrentDevice();
    static QCoro::Task<void> registerCurrentDevice(Dependencies dependencies);
};

} // namespace korvantis
