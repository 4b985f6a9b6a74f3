/*
 * Reads, creates and votes on community polls through the backend client, and looks up the
 * profiles of their creators. checkDraft turns raw input into the Draft that createPoll stores as
 * one poll row plus its option rows; getPoll reads those rows with the votes and lets pollView
 * work out the figures. Voting and reading settle the voter through the same _getEffectiveUserId,
 * so a vote is found again under the id it was stored with. The client is held in a QPointer
 * wherever it is used after a suspension, and is tested again before each further request.
 */
#include "services/community_poll_service.h"

#include "services/backend_results.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString CommunityPollService::VoteProcedure = u"replace_community_poll_vote"_s;

namespace {

const QString LogTag = u"[CommunityPollService] "_s;

// The backend has no such procedure (an older deployment).
bool isMissingProcedure(const supabase::Error& error)
{
    // Either code sends votePoll on to its delete and insert; any other error ends the vote.
    return error.code == u"PGRST202"_s || error.code == u"42883"_s;
}

// Log lines are written outside the coroutines: the logging macros' function names do not
// survive GCC's coroutine transform.
void logInfo(const QString& text)
{
    qCInfo(lcBackend).noquote() << LogTag + text;
}

void logWarning(const QString& text)
{
    qCWarning(lcBackend).noquote() << LogTag + text;
}

} // namespace

CommunityPollService::CommunityPollService(ServicesContext services,
                                           SavedAccountLookup savedAccount)
    : m_services(std::move(services)), m_savedAccount(std::move(savedAccount))
{
    // Without a given lookup, the first saved account is used. The lambda holds its own copy of
    // the context and does not depend on this object's address.
    if (!m_savedAccount)
        m_savedAccount = [services = m_services] { return firstSavedAccountId(services); };
}

// One map for the whole process, keyed by profile id and shared by all instances of the service.
// It has no lock, so its users must stay on one thread.
QHash<QString, QVariantMap>& CommunityPollService::profileCache()
{
    static QHash<QString, QVariantMap> cache;
    return cache;
}

// Returns either the message for the first rule broken, as a QString, or the cleaned Draft. The
// question is checked before the options.
std::variant<QString, CommunityPollService::Draft>
CommunityPollService::checkDraft(const QString& question, const QString& description,
                                 const QStringList& options)
{
    Draft draft;
    draft.question = question.trimmed();
    if (draft.question.isEmpty())
        return u"Poll question is required"_s;
    for (const QString& option : options) {
        const QString text = option.trimmed();
        // Blank fields are dropped before the count, so "Yes", " ", "No" counts as two options.
        // Order and duplicates are kept.
        if (!text.isEmpty())
            draft.options.append(text);
    }
    if (draft.options.size() < MinOptions)
        return u"Minimum 2 options required"_s;
    // The sheet holds at most twelve fields; anything past them is not a field of it.
    draft.options = draft.options.mid(0, MaxOptions);
    const QString trimmedDescription = description.trimmed();
    // A blank description stays unset, which createPoll writes as null instead of an empty string.
    if (!trimmedDescription.isEmpty())
        draft.description = trimmedDescription;
    return draft;
}

// Does the arithmetic for getPoll without any request. With three votes, two for A and one for B,
// A shows 2 votes and about 66.7 percent, B 1 vote and about 33.3.
QVariantMap CommunityPollService::pollView(const QVariantMap& poll, const QVariantList& options,
                                           const QVariantList& votes, const QVariant& userOptionId)
{
    QHash<QString, qint64> counts;
    for (const QVariant& vote : votes)
        ++counts[textOf(vote.toMap(), u"option_id"_s)];
    // Counts each vote row, including one whose option is not in the list, so the percentages
    // shown can add up to less than 100.
    const qint64 total = votes.size();

    QVariantList shown;
    for (const QVariant& entry : options) {
        const QVariantMap option = entry.toMap();
        const QString id = textOf(option, u"id"_s);
        const qint64 count = counts.value(id);
        shown.append(QVariantMap{
            {u"id"_s, id},
            {u"text"_s, textOf(option, u"option_text"_s)},
            {u"votes"_s, count},
            {u"percentage"_s, total > 0 ? double(count) / double(total) * 100.0 : 0.0},
        });
    }
    QVariantMap pollWithOptions = poll;
    pollWithOptions.insert(u"options"_s, shown);
    // The user_voted_option_id key is present even without a vote, then with a null value.
    return {
        {u"poll"_s, pollWithOptions},
        {u"total_votes"_s, total},
        {u"user_voted_option_id"_s, isMissing(userOptionId) ? QVariant() : userOptionId},
    };
}

// Takes the first id that is not blank: the given voter, then the session's user, then the saved
// account. An empty result means nobody is known. The session is asked on each call, so a later
// sign-in is noticed.
QCoro::Task<QString> CommunityPollService::_getEffectiveUserId(QString voterId) const
{
    voterId = voterId.trimmed();
    if (!voterId.isEmpty())
        co_return voterId;
    const QString sessionUser = sessionUserId(m_services.backend());
    if (!sessionUser.isEmpty())
        co_return sessionUser;
    if (m_savedAccount)
        co_return (co_await m_savedAccount()).trimmed();
    co_return QString();
}

// Makes three requests one after the other, and a fourth when a user is known. Nothing is returned
// both for a poll that does not exist and for a failed request; only the failure is logged. One
// failed request discards the whole answer, so a poll is not shown with partial counts.
QCoro::Task<std::optional<QVariantMap>> CommunityPollService::getPoll(QString pollId,
                                                                      QString voterId) const
{
    const auto fail = [](const supabase::Error& error) {
        logWarning(u"getPoll error: "_s + error.toString());
        return std::optional<QVariantMap>();
    };
    // The client can be destroyed while a request is awaited. The QPointer then reads null, and
    // the checks before the later requests end the call instead of using a dangling pointer.
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return fail(noBackendError());

    const auto poll = singleRowFrom(co_await client->from(u"community_polls"_s)
                                        .select()
                                        .eq(u"id"_s, pollId)
                                        .maybeSingle()
                                        .execute());
    if (!poll)
        co_return fail(poll.error());
    if (!poll.value())
        co_return std::nullopt;
    if (!client)
        co_return fail(noBackendError());
    // Sorted by position, the index createPoll gave each option, so they appear in the order in
    // which they were written.
    const auto options = rowsFrom(co_await client->from(u"community_poll_options"_s)
                                      .select(u"id, option_text, position"_s)
                                      .eq(u"poll_id"_s, pollId)
                                      .order(u"position"_s)
                                      .execute());
    if (!options)
        co_return fail(options.error());
    if (!client)
        co_return fail(noBackendError());
    const auto votes = rowsFrom(co_await client->from(u"community_poll_votes"_s)
                                    .select(u"option_id"_s)
                                    .eq(u"poll_id"_s, pollId)
                                    .execute());
    if (!votes)
        co_return fail(votes.error());

    // Stays unset when no user is known or the user has not voted; pollView turns both into null.
    QVariant userOptionId;
    const QString userId = co_await _getEffectiveUserId(voterId);
    if (!userId.isEmpty()) {
        if (!client)
            co_return fail(noBackendError());
        const auto own = singleRowFrom(co_await client->from(u"community_poll_votes"_s)
                                           .select(u"option_id"_s)
                                           .eq(u"poll_id"_s, pollId)
                                           .eq(u"user_id"_s, userId)
                                           .maybeSingle()
                                           .execute());
        if (!own)
            co_return fail(own.error());
        if (own.value())
            userOptionId = textOrNull(*own.value(), u"option_id"_s);
    }
    co_return pollView(*poll.value(), options.value(), votes.value(), userOptionId);
}

// Replaces the user's vote in one procedure call where the backend offers it, otherwise in two
// table requests. Success carries no value, so a caller that wants the new counts has to call
// getPoll again.
QCoro::Task<supabase::Result<void>> CommunityPollService::votePoll(QString optionId, QString pollId,
                                                                   QString voterId) const
{
    const auto fail = [](supabase::Error error) {
        logWarning(u"vote error: "_s + error.toString());
        return supabase::Result<void>(std::move(error));
    };
    // The user is settled before the backend is fetched, because the saved-account lookup may
    // suspend and the client could change meanwhile.
    const QString userId = co_await _getEffectiveUserId(voterId);
    if (userId.isEmpty()) {
        logWarning(u"cannot vote: effectiveUserId is null"_s);
        co_return fail(supabase::Error::make(supabase::ErrorKind::Unauthorized,
                                             u"User authentication required to vote"_s));
    }
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return fail(noBackendError());
    logInfo(u"voting pollId="_s + pollId + u" optionId="_s + optionId + u" userId="_s + userId);

    // Built before the awaits: GCC cannot keep an initializer list across one.
    const QJsonObject vote{
        {u"poll_id"_s, pollId}, {u"option_id"_s, optionId}, {u"user_id"_s, userId}};
    const QJsonObject arguments{
        {u"p_poll_id"_s, pollId}, {u"p_option_id"_s, optionId}, {u"p_user_id"_s, userId}};
    const auto replaced = co_await client->rpc(VoteProcedure, arguments).execute();
    // Only a missing procedure leads to the direct table writes. An error from an existing one is
    // final, so its refusal is not bypassed.
    if (!replaced && !isMissingProcedure(replaced.error()))
        co_return fail(replaced.error());
    if (!replaced) {
        // A backend without the procedure: the earlier vote is deleted, then the new one
        // inserted, in two requests.
        if (!client)
            co_return fail(noBackendError());
        const auto removed = co_await client->from(u"community_poll_votes"_s)
                                 .remove()
                                 .eq(u"poll_id"_s, pollId)
                                 .eq(u"user_id"_s, userId)
                                 .execute();
        // A failed delete is only logged; the insert is still tried and its result decides the
        // outcome.
        if (!removed)
            logWarning(u"delete previous vote note: "_s + removed.error().toString());
        if (!client)
            co_return fail(noBackendError());
        const auto inserted =
            co_await client->from(u"community_poll_votes"_s).insert(vote).execute();
        if (!inserted)
            co_return fail(inserted.error());
    }
    logInfo(u"vote recorded successfully!"_s);
    co_return supabase::Result<void>();
}

// Expects a draft that has been through checkDraft, since nothing is checked again here. The poll
// row goes first because each option row needs its id. Errors are returned to the caller; only a
// failed clean-up is logged.
QCoro::Task<supabase::Result<QString>> CommunityPollService::createPoll(QString communityId,
                                                                        Draft draft) const
{
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Only the session's user counts as creator. The saved account used for voting is not
    // consulted, and without a session creator_id is null.
    const QString creatorId = sessionUserId(client);
    const QJsonObject pollRow{
        {u"community_id"_s, communityId},
        {u"creator_id"_s, creatorId.isEmpty() ? QJsonValue() : QJsonValue(creatorId)},
        {u"question"_s, draft.question},
        {u"description"_s, draft.description ? QJsonValue(*draft.description) : QJsonValue()},
    };
    // select() after the insert asks for the stored row back, which is how the id given by the
    // backend becomes known.
    const auto inserted = singleRowFrom(
        co_await client->from(u"community_polls"_s).insert(pollRow).select().single().execute());
    if (!inserted)
        co_return inserted.error();
    const QString pollId = inserted.value() ? textOf(*inserted.value(), u"id"_s) : QString();
    // Without an id the option rows could not refer to the poll, so an answer lacking one is
    // treated as a server error.
    if (pollId.isEmpty())
        co_return supabase::Error::make(supabase::ErrorKind::Server, u"unexpected answer"_s);

    // Positions start at 0 and follow the draft: "Tea", "Coffee" become 0 and 1. All rows travel
    // in one insert.
    QJsonArray optionRows;
    for (qsizetype i = 0; i < draft.options.size(); ++i)
        optionRows.append(QJsonObject{
            {u"poll_id"_s, pollId}, {u"option_text"_s, draft.options[i]}, {u"position"_s, int(i)}});
    if (!client)
        co_return noBackendError();
    const auto options =
        co_await client->from(u"community_poll_options"_s).insert(optionRows).execute();
    if (options)
        co_return pollId;

    // No poll without its options: the empty poll goes again. Should that fail too, the
    // backend keeps an empty poll that no message refers to.
    if (client) {
        const auto removed =
            co_await client->from(u"community_polls"_s).remove().eq(u"id"_s, pollId).execute();
        if (!removed)
            logWarning(u"could not delete poll "_s + pollId + u": "_s + removed.error().toString());
    }
    // The caller gets the error of the option insert, whatever became of the clean-up.
    co_return options.error();
}

QCoro::Task<std::optional<QVariantMap>>
CommunityPollService::creatorProfile(QString creatorId) const
{
    if (creatorId.isEmpty())
        co_return std::nullopt;
    // A hit is copied out and answered without a request, so later changes to that profile are not
    // seen while the entry remains.
    if (const auto cached = profileCache().constFind(creatorId); cached != profileCache().cend())
        co_return *cached;
    // A plain pointer is enough here: it is not used again after the single await.
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return std::nullopt;
    const auto row = singleRowFrom(co_await client->from(u"profiles"_s)
                                       .select(u"id, avatar_url, display_name, username"_s)
                                       .eq(u"id"_s, creatorId)
                                       .maybeSingle()
                                       .execute());
    if (!row || !row.value())
        co_return std::nullopt;
    // Only a found row is stored. After a failure or a missing profile, the next call asks the
    // backend again.
    profileCache().insert(creatorId, *row.value());
    co_return *row.value();
}

} // namespace korvantis
