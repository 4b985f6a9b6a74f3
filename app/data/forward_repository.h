#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// The tables behind the forward screen: the user's memberships with their communities, and the
// forwarded community_messages rows.
class ForwardRepository
{
public:
    explicit ForwardRepository(ServicesContext services = {}) : m_services(std::move(services)) {}

    // The signed-in backend user's id, or "" without one.
    QString authUserId() const;

    // The memberships of `userId` (as the member row's user_id or profile_id) that are not banned,
    // each with its embedded `communities` row and the member columns the send-permission rule
    // reads, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> memberships(QString userId);
    // Inserts one message row.
    QCoro::Task<supabase::Result<void>> insertMessage(QJsonObject row);

private:
    ServicesContext m_services;
};

} // namespace korvantis
