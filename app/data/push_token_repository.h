#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// The device push tokens (fcm_tokens) and the profile id a token is stored under.
class PushTokenRepository
{
public:
    explicit PushTokenRepository(supabase::Client* client = nullptr) : m_client(client) {}

    // The id of the profile whose id, auth_user_id or user_id is `anyId` ("" when none).
    QCoro::Task<supabase::Result<QString>> profileIdFor(QString anyId) const;
    // Stores the token row, replacing the one with the same token.
    QCoro::Task<supabase::Result<void>> upsertToken(QJsonObject row) const;
    // Adds the token row (where the backend refuses the upsert's update half).
    QCoro::Task<supabase::Result<void>> insertToken(QJsonObject row) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
