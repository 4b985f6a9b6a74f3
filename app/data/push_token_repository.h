#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// The device push tokens (fcm_tokens).
class PushTokenRepository : public Repository
{
public:
    using Repository::Repository;

    // Stores the token row, replacing the one with the same token.
    QCoro::Task<supabase::Result<void>> upsertToken(QJsonObject row) const;
    // Adds the token row (where the backend refuses the upsert's update half); a repeat stores
    // nothing.
    QCoro::Task<supabase::Result<void>> insertToken(QJsonObject row) const;
};

} // namespace korvantis
