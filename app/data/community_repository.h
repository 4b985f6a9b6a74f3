#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// Community-wide calls that belong to no one screen.
class CommunityRepository
{
public:
    explicit CommunityRepository(supabase::Client* client = nullptr) : m_client(client) {}

    // The community's invite link as the backend procedure answers it (an object, or null).
    QCoro::Task<supabase::Result<QJsonValue>> inviteLink(QString communityId) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
