/*
 * Reads polls with their options and votes, and writes them as separate requests. A poll is built
 * in two steps, its own row through insertPoll() and then its options through insertOptions(),
 * whose rows point to it by poll_id. A vote changes either in one call to the procedure, through
 * replaceVote(), or in two requests, removeVote() and then insertVote(). Inserts go through the
 * keyed helpers so that a repeat can be recognised; the other calls run inside onBackend().
 */
#include "data/poll_repository.h"

#include "data/backend_results.h"
#include "data/keyed_insert.h"

#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString PollRepository::VoteProcedure = u"replace_community_poll_vote"_s;

namespace {

const QString PollsTable = u"community_polls"_s;
const QString OptionsTable = u"community_poll_options"_s;
const QString VotesTable = u"community_poll_votes"_s;

// One vote per user and poll: the chosen option is not part of the key, so a second option counts
// as the same vote.
const QStringList VoteKey{u"poll_id"_s, u"user_id"_s};
const QStringList VoteOwnerColumns{u"option_id"_s};
const QStringList PollOwnerColumns{u"creator_id"_s, u"community_id"_s};
const QStringList OptionOwnerColumns{u"poll_id"_s};

} // namespace

// A poll that does not exist is an empty optional, not an error.
QCoro::Task<supabase::Result<std::optional<QVariantMap>>> PollRepository::poll(QString pollId) const
{
    co_return co_await onBackend([&](Backend client)
                                     -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
        co_return singleRowFrom(
            co_await client->from(PollsTable).select().eq(u"id"_s, pollId).maybeSingle().execute());
    });
}

// Sorted by the stored position, since rows otherwise come back in no promised order.
QCoro::Task<supabase::Result<QVariantList>> PollRepository::options(QString pollId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(OptionsTable)
                                   .select(u"id, option_text, position"_s)
                                   .eq(u"poll_id"_s, pollId)
                                   .order(u"position"_s)
                                   .execute());
        });
}

// Gives one row per vote with only its option, and the caller does the counting: rows A, B, A mean
// two votes for A and one for B. Who voted is not included; voteOf() answers that for one user.
QCoro::Task<supabase::Result<QVariantList>> PollRepository::votes(QString pollId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(VotesTable)
                                   .select(u"option_id"_s)
                                   .eq(u"poll_id"_s, pollId)
                                   .execute());
        });
}

// An empty optional means that the user has not voted. Reading a single row relies on the one vote
// per user and poll that VoteKey stands for.
QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
PollRepository::voteOf(QString pollId, QString userId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(VotesTable)
                                        .select(u"option_id"_s)
                                        .eq(u"poll_id"_s, pollId)
                                        .eq(u"user_id"_s, userId)
                                        .maybeSingle()
                                        .execute());
        });
}

// Being a single call, it has no gap between the old vote and the new one. With removeVote() and
// insertVote(), a failure in between leaves the user without a vote.
QCoro::Task<supabase::Result<void>> PollRepository::replaceVote(QString pollId, QString optionId,
                                                                QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const QJsonObject arguments{
            {u"p_poll_id"_s, pollId}, {u"p_option_id"_s, optionId}, {u"p_user_id"_s, userId}};
        co_return doneFrom(co_await client->rpc(VoteProcedure, arguments).execute());
    });
}

// Both filters are needed: without the user's id the delete would reach the votes of the whole
// poll. Having no vote to remove still counts as success, so this can be called before a first
// vote.
QCoro::Task<supabase::Result<void>> PollRepository::removeVote(QString pollId, QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(VotesTable)
                               .remove()
                               .eq(u"poll_id"_s, pollId)
                               .eq(u"user_id"_s, userId)
                               .execute());
    });
}

// Does not replace an earlier choice. A user moving from option A to B needs removeVote() first,
// because the row for A already holds the key.
QCoro::Task<supabase::Result<void>> PollRepository::insertVote(QString pollId, QString optionId,
                                                               QString userId) const
{
    const QVariantMap vote{
        {u"poll_id"_s, pollId}, {u"option_id"_s, optionId}, {u"user_id"_s, userId}};
    co_return co_await insertUniqueByKey(backend(), VotesTable, vote, VoteKey, VoteOwnerColumns);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
PollRepository::insertPoll(QJsonObject row) const
{
    // The whole row is asked back, so the caller also gets the columns the database filled in.
    const auto stored =
        co_await insertUnderId(backend(), PollsTable, row.toVariantMap(), u"*"_s, PollOwnerColumns);
    if (!stored.ok())
        co_return stored.error();
    co_return std::optional<QVariantMap>(stored.value());
}

QCoro::Task<supabase::Result<void>> PollRepository::insertOptions(QJsonArray rows) const
{
    // The rows keep their order but get no position from it, so each must already carry its own.
    // An element that is not an object becomes an empty map.
    QList<QVariantMap> options;
    for (const QJsonValue& option : rows)
        options.append(option.toObject().toVariantMap());
    co_return co_await insertRowsUnderIds(backend(), OptionsTable, options, OptionOwnerColumns);
}

// Sends one delete, for the poll's own row; options and votes are not named in it. An id that
// matches nothing also ends in success.
QCoro::Task<supabase::Result<void>> PollRepository::removePoll(QString pollId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->from(PollsTable).remove().eq(u"id"_s, pollId).execute());
    });
}

} // namespace korvantis
