#pragma once

#include "secure_store.h"

#include <supabase/client.h>

namespace korvantis {

// Keeps the backend session (a secret) in the secure store for the backend client.
class SecureSessionStore final : public supabase::SessionStore
{
public:
    static constexpr char Key[] = "backend_auth_session";

    explicit SecureSessionStore(SecureStore& store) : m_store(store) {}

    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<bool> save(QByteArray session) override;
    QCoro::Task<bool> clear() override;

private:
    SecureStore& m_store;
};

} // namespace korvantis
