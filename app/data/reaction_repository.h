#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <supabase/error.h>
#include <supabase/realtime.h>

namespace korvantis {

// The emoji reactions of community messages, and their live changes. The read the chat's suites
// answer from fixed lists is virtual.
class ReactionRepository : public Repository
{
public:
    // A reaction read returns at most this many rows per message asked for.
    static constexpr qsizetype ReactionRowsPerMessage = 500;

    using Repository::Repository;

    // id, message_id, emoji and user_id of the reactions of `messageIds`, oldest first, in one
    // request of at most ReactionRowsPerMessage rows per message.
    virtual QCoro::Task<supabase::Result<QVariantList>> reactionsOf(QStringList messageIds);
    QCoro::Task<supabase::Result<void>> addReaction(QString messageId, QString userId,
                                                    QString emoji);
    QCoro::Task<supabase::Result<void>> removeReaction(QString messageId, QString userId,
                                                       QString emoji);

    // Every change of the reactions of these messages (the table has no community column, so
    // the chat names its messages); no ids: none.
    static supabase::PostgresChangesFilter reactionChanges(const QStringList& messageIds);
};

} // namespace korvantis
