#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// Writes of user_presence: one row per user, replaced on every change of what they look at.
class PresenceRepository
{
public:
    explicit PresenceRepository(supabase::Client* client = nullptr) : m_client(client) {}

    QCoro::Task<supabase::Result<void>> upsert(QJsonObject row) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
