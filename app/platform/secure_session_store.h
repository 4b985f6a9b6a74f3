#pragma once

#include "secure_store.h"

#include <QStringList>
#include <supabase/client.h>

namespace korvantis {

// Keeps the backend session (a secret) in the secure store for the backend client, and the
// sessions of the installation's other accounts beside it ("parked"), one per auth user, so
// that switching accounts neither loses a session nor acts under the wrong one.
class SecureSessionStore final : public supabase::SessionStore
{
public:
    static constexpr char Key[] = "backend_auth_session";
    static constexpr char ParkedKey[] = "backend_parked_sessions";

    explicit SecureSessionStore(SecureStore& store) : m_store(store) {}

    QCoro::Task<std::optional<QByteArray>> load() override;
    // A session of another user than the one stored is parked before it is replaced.
    QCoro::Task<bool> save(QByteArray session) override;
    QCoro::Task<bool> clear() override;

    // Parks a session (session JSON) under its user, replacing one parked for that user.
    static QCoro::Task<bool> park(SecureStore& store, QByteArray session);
    // The first session parked for one of the users, removed from the parked ones.
    static QCoro::Task<std::optional<QByteArray>> takeParked(SecureStore& store,
                                                             QStringList userIds);
    // Forgets every parked session.
    static QCoro::Task<bool> forgetParked(SecureStore& store);

private:
    SecureStore& m_store;
};

} // namespace korvantis
