#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>

namespace supabase {
class Client;
}

namespace korvantis {

// The two community lists of the home page and the current auth user id. One instance per
// screen state; the backend is the application's unless one is injected.
class SupabaseService
{
public:
    SupabaseService() = default;
    // A given client (for tests); null means "no backend client".
    explicit SupabaseService(supabase::Client* client);

    // Up to 50 public communities, most members first; empty on any failure.
    QCoro::Task<QVariantList> fetchPublicCommunities() const;

    // Up to 50 communities of the profile (get_launcher_communities); when that call fails, the
    // profile's own communities newest first. Empty without a profile id (no call) or when both
    // fail.
    QCoro::Task<QVariantList> fetchUserCommunities(std::optional<QString> profileId) const;

    // The auth user id of the backend's current session; none without a session or client.
    std::optional<QString> currentUserId() const;

private:
    supabase::Client* client() const;

    bool m_injected = false;
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
