#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// user_presence: one row per user, replaced on every change of what they look at.
class PresenceRepository : public Repository
{
public:
    static const QString Columns;

    using Repository::Repository;

    QCoro::Task<supabase::Result<void>> upsert(QJsonObject row) const;
    // The rows of `ids` seen at `since` or later.
    QCoro::Task<supabase::Result<QVariantList>> recentPresence(QStringList ids,
                                                               QString since) const;
};

} // namespace korvantis
