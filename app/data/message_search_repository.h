#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// The reads of a community's messages outside its chat: the message search and the shared
// content (media, files and links).
class MessageSearchRepository : public Repository
{
public:
    static constexpr int SearchLimit = 40;
    static constexpr int SharedContentLimit = 250;
    static const QString SearchColumns;
    static const QString SharedContentColumns;

    using Repository::Repository;

    // The newest ordinary messages (not deleted, no system rows) whose text holds `text` as
    // typed, case aside: its wildcards match only themselves.
    QCoro::Task<supabase::Result<QVariantList>> searchMessages(QString communityId, QString text);
    // The newest messages that are not deleted, with the columns that tell what they share.
    QCoro::Task<supabase::Result<QVariantList>> sharedContentRows(QString communityId);
};

} // namespace korvantis
