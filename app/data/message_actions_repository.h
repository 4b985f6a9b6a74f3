#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <supabase/error.h>

namespace korvantis::chat {

// The writes of the message actions: deleting a message for everyone (and its drop), hiding it
// for one user, saving it, and the account age the Translate entry reads. Virtual, so that the
// bulk loops' suites can fail single calls.
class MessageActionsRepository
{
public:
    static const QString HideProcedure;

    explicit MessageActionsRepository(ServicesContext services = {})
        : m_services(std::move(services))
    {
    }
    virtual ~MessageActionsRepository() = default;

    // Writes `update` to the message row; true when a row took it (false: no such row, or one
    // the caller may not change).
    virtual QCoro::Task<supabase::Result<bool>> updateMessage(QString messageId,
                                                              QJsonObject update);
    // Writes `update` to the drop row.
    virtual QCoro::Task<supabase::Result<void>> updateDrop(QString dropId, QJsonObject update);
    // Adds the user to the message's hidden-for list in one backend step; where the backend has
    // no such procedure, reads the list and writes it back with the user appended. True when the
    // list holds the user afterwards.
    virtual QCoro::Task<supabase::Result<bool>> hideForUser(QString messageId, QString userId);
    // Upserts one saved_community_resources row (one per user and message).
    virtual QCoro::Task<supabase::Result<void>> saveMessage(QJsonObject row);
    // Inserts one user_reports row.
    QCoro::Task<supabase::Result<void>> insertReport(QJsonObject row);
    // The created_at of a profile (null when there is no such row or value).
    virtual QCoro::Task<supabase::Result<QVariant>> profileCreatedAt(QString profileId);

private:
    QCoro::Task<supabase::Result<bool>> hideByReadAndWrite(QString messageId, QString userId);

    ServicesContext m_services;
};

} // namespace korvantis::chat
