#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// Reads of the profiles table. Screens read profiles through the account's ProfileStore; this is
// the fresh read behind it, and the lookups a cache cannot answer (by name).
class ProfileRepository
{
public:
    // Every profile column any screen shows; the store caches whole rows of these.
    static const QString Columns;

    explicit ProfileRepository(supabase::Client* client = nullptr) : m_client(client) {}

    // The profile; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profile(QString id) const;
    // The rows of the ids that exist (no ids: none, no call).
    QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids) const;
    // The one profile whose username matches the ilike `pattern`; none when no row does (more
    // than one is an error).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    byUsernamePattern(QString pattern) const;
    // Up to `limit` profiles (id, username, avatar_url, profile_url) whose username matches the
    // ilike `pattern`, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> searchByUsername(QString pattern, int limit) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
