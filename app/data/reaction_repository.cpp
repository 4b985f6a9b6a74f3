/*
 * Reads, adds and removes message reactions and builds the filter for their live changes. Message,
 * user and emoji together identify one reaction: adding passes these three columns as the key, and
 * removing matches on the same three.
 */
#include "data/reaction_repository.h"

#include "data/keyed_insert.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString ReactionsTable = u"community_message_reactions"_s;

const QStringList ReactionKey{u"message_id"_s, u"user_id"_s, u"emoji"_s};

} // namespace

supabase::PostgresChangesFilter ReactionRepository::reactionChanges(const QStringList& messageIds)
{
    // Plain ids go as they are; any other is quoted, so that no id can split the list.
    static const QRegularExpression plain(u"^[A-Za-z0-9_.:-]+$"_s);
    QStringList quoted;
    quoted.reserve(messageIds.size());
    // Each id is taken by value because replace() edits the string in place.
    for (QString id : messageIds) {
        // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
        // added for the quotes would be doubled too. The ids 12 and a,b give
        // message_id=in.(12,"a,b").
        if (plain.match(id).hasMatch())
            quoted.append(id);
        else
            quoted.append(u'"' + id.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s) + u'"');
    }
    return {u"*"_s, u"public"_s, ReactionsTable, u"message_id=in.("_s + quoted.join(u',') + u')'};
}

QCoro::Task<supabase::Result<QVariantList>> ReactionRepository::reactionsOf(QStringList messageIds)
{
    // The cap covers the whole request: three messages allow 1500 rows, and one busy message may
    // take more than 500 of them. Ordering by id after created_at settles ties, so the cut falls
    // at a definite row.
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Bounded: a message flooded with reactions costs one bounded read, oldest rows first.
            co_return rowsFrom(
                co_await client->from(ReactionsTable)
                    .select(u"id, message_id, emoji, user_id"_s)
                    .in(u"message_id"_s, QVariantList(messageIds.cbegin(), messageIds.cend()))
                    .order(u"created_at"_s)
                    .order(u"id"_s)
                    .limit(ReactionRowsPerMessage * messageIds.size())
                    .execute());
        });
}

QCoro::Task<supabase::Result<void>> ReactionRepository::addReaction(QString messageId,
                                                                    QString userId, QString emoji)
{
    const QVariantMap row{
        {u"message_id"_s, messageId}, {u"user_id"_s, userId}, {u"emoji"_s, emoji}};
    // No owner columns are passed, as user_id is already part of the key.
    co_return co_await insertUniqueByKey(backend(), ReactionsTable, row, ReactionKey,
                                         QStringList());
}

QCoro::Task<supabase::Result<void>>
ReactionRepository::removeReaction(QString messageId, QString userId, QString emoji)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // All three filters are needed: without the emoji one, every reaction of this user to the
        // message would be deleted.
        co_return doneFrom(co_await client->from(ReactionsTable)
                               .remove()
                               .eq(u"message_id"_s, messageId)
                               .eq(u"user_id"_s, userId)
                               .eq(u"emoji"_s, emoji)
                               .execute());
    });
}

} // namespace korvantis
