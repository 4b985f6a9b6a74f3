#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// The comment threads under community messages.
class ThreadRepository : public Repository
{
public:
    using Repository::Repository;

    // The comments of a message's thread, oldest first, each with its author's profile embedded
    // as `profiles`.
    QCoro::Task<supabase::Result<QVariantList>> threadComments(QString messageId);
    QCoro::Task<supabase::Result<void>> insertThreadComment(QJsonObject row);
    // Sets has_thread on the parent message; the ids of the rows marked (none: the backend let no
    // row change).
    QCoro::Task<supabase::Result<QVariantList>> markThread(QString messageId);
};

} // namespace korvantis
