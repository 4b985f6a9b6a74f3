/*
 * Reads and writes community polls through PollRepository and turns raw rows into the map the
 * views show. Reading and voting both settle whose vote is meant through _getEffectiveUserId, so a
 * vote is found again under the id it was stored with. Reads report failure as an empty optional
 * and a log line, while votes and new polls hand the backend's error to the caller. checkDraft and
 * pollView work on plain values and need no backend.
 */
#include "features/chat/rich/community_poll_service.h"

#include "data/account_session.h"
#include "data/backend_results.h"
#include "data/poll_repository.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString LogTag = u"[CommunityPollService] "_s;

// The backend has no such procedure (an older deployment).
bool isMissingProcedure(const supabase::Error& error)
{
    // PGRST202 is PostgREST's code for a function it cannot find, 42883 is PostgreSQL's for an
    // undefined function.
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
    // The lambda holds its own copy of the services rather than this, because service objects are
    // copied and a copy may outlive the one that built the lambda. It reads the member since the
    // parameter has already been moved from.
    if (!m_savedAccount)
        m_savedAccount = [services = m_services] { return firstSavedAccountId(services); };
}

std::variant<QString, CommunityPollService::Draft>
CommunityPollService::checkDraft(const QString& question, const QString& description,
                                 const QStringList& options)
{
    // The question is checked first, so a form with several mistakes reports that one alone.
    Draft draft;
    draft.question = question.trimmed();
    if (draft.question.isEmpty())
        return u"Poll question is required"_s;
    for (const QString& option : options) {
        const QString text = option.trimmed();
        if (!text.isEmpty())
            draft.options.append(text);
    }
    // Blanks are gone by now, so the entries "Yes", " " and "" count as one option and are
    // refused.
    if (draft.options.size() < MinOptions)
        return u"Minimum 2 options required"_s;
    // The sheet holds at most twelve fields; anything past them is not a field of it.
    draft.options = draft.options.mid(0, MaxOptions);
    const QString trimmedDescription = description.trimmed();
    if (!trimmedDescription.isEmpty())
        draft.description = trimmedDescription;
    return draft;
}

QVariantMap CommunityPollService::pollView(const QVariantMap& poll, const QVariantList& options,
                                           const QVariantList& votes, const QVariant& userOptionId)
{
    // Votes are tallied once by option id; an option nobody chose later reads 0 from the hash.
    QHash<QString, qint64> counts;
    for (const QVariant& vote : votes)
        ++counts[textOf(vote.toMap(), u"option_id"_s)];
    // The total counts vote rows, not the sum over the listed options, so a vote for an option
    // missing from the list still weighs on the shares. With four votes, three for one option and
    // one for another, the shares are 75.0 and 25.0. With no votes the division is skipped and
    // each share is 0.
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
    // The poll row is copied and the options are nested inside it, replacing any value the row had
    // under that key.
    QVariantMap pollWithOptions = poll;
    pollWithOptions.insert(u"options"_s, shown);
    return {
        {u"poll"_s, pollWithOptions},
        {u"total_votes"_s, total},
        {u"user_voted_option_id"_s, isMissing(userOptionId) ? QVariant() : userOptionId},
    };
}

QCoro::Task<QString> CommunityPollService::_getEffectiveUserId(QString voterId) const
{
    // A voter id of only spaces counts as none and falls through to the session. The saved account
    // is asked last, since that lookup may have to be awaited.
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

QCoro::Task<std::optional<QVariantMap>> CommunityPollService::getPoll(QString pollId,
                                                                      QString voterId) const
{
    const auto fail = [](const supabase::Error& error) {
        logWarning(u"getPoll error: "_s + error.toString());
        return std::optional<QVariantMap>();
    };
    const PollRepository polls(m_services);
    if (!polls.hasBackend())
        co_return fail(noBackendError());

    const auto poll = co_await polls.poll(pollId);
    if (!poll)
        co_return fail(poll.error());
    // A poll that does not exist is no error, so it gives none without a log line.
    if (!poll.value())
        co_return std::nullopt;
    const auto options = co_await polls.options(pollId);
    if (!options)
        co_return fail(options.error());
    const auto votes = co_await polls.votes(pollId);
    if (!votes)
        co_return fail(votes.error());

    // Without a user the view is still built, with a null choice. With one, a failed read of their
    // vote fails the whole view, so it is not mistaken for not having voted.
    QVariant userOptionId;
    const QString userId = co_await _getEffectiveUserId(voterId);
    if (!userId.isEmpty()) {
        const auto own = co_await polls.voteOf(pollId, userId);
        if (!own)
            co_return fail(own.error());
        if (own.value())
            userOptionId = textOrNull(*own.value(), u"option_id"_s);
    }
    co_return pollView(*poll.value(), options.value(), votes.value(), userOptionId);
}

QCoro::Task<supabase::Result<void>> CommunityPollService::votePoll(QString optionId, QString pollId,
                                                                   QString voterId) const
{
    const auto fail = [](supabase::Error error) {
        logWarning(u"vote error: "_s + error.toString());
        return supabase::Result<void>(std::move(error));
    };
    // The voter is settled before anything is written, so a vote without a user ends here with an
    // Unauthorized error.
    const QString userId = co_await _getEffectiveUserId(voterId);
    if (userId.isEmpty()) {
        logWarning(u"cannot vote: effectiveUserId is null"_s);
        co_return fail(supabase::Error::make(supabase::ErrorKind::Unauthorized,
                                             u"User authentication required to vote"_s));
    }
    const PollRepository polls(m_services);
    if (!polls.hasBackend())
        co_return fail(noBackendError());
    logInfo(u"voting pollId="_s + pollId + u" optionId="_s + optionId + u" userId="_s + userId);

    const auto replaced = co_await polls.replaceVote(pollId, optionId, userId);
    // Only a missing procedure leads on to the two-request path; any other error ends the vote
    // with nothing further written.
    if (!replaced && !isMissingProcedure(replaced.error()))
        co_return fail(replaced.error());
    if (!replaced) {
        // A backend without the procedure: the earlier vote is deleted, then the new one
        // inserted, in two requests.
        const auto removed = co_await polls.removeVote(pollId, userId);
        // A failed delete is only logged; the result of the insert decides what the caller gets.
        if (!removed)
            logWarning(u"delete previous vote note: "_s + removed.error().toString());
        const auto inserted = co_await polls.insertVote(pollId, optionId, userId);
        if (!inserted)
            co_return fail(inserted.error());
    }
    logInfo(u"vote recorded successfully!"_s);
    co_return supabase::Result<void>();
}

QCoro::Task<supabase::Result<QString>> CommunityPollService::createPoll(QString communityId,
                                                                        Draft draft) const
{
    const PollRepository polls(m_services);
    if (!polls.hasBackend())
        co_return noBackendError();
    // The creator is the session's user alone, without the saved-account fallback that votes have;
    // with no session the column is written as null.
    const QString creatorId = sessionUserId(m_services.backend());
    const QJsonObject pollRow{
        {u"community_id"_s, communityId},
        {u"creator_id"_s, creatorId.isEmpty() ? QJsonValue() : QJsonValue(creatorId)},
        {u"question"_s, draft.question},
        {u"description"_s, draft.description ? QJsonValue(*draft.description) : QJsonValue()},
    };
    const auto inserted = co_await polls.insertPoll(pollRow);
    if (!inserted)
        co_return inserted.error();
    // The option rows need the new poll's id, so an answer without one is treated as a server
    // error.
    const QString pollId = inserted.value() ? textOf(*inserted.value(), u"id"_s) : QString();
    if (pollId.isEmpty())
        co_return supabase::Error::make(supabase::ErrorKind::Server, u"unexpected answer"_s);

    QJsonArray optionRows;
    // The position is the index in the draft: "Red" and "Blue" are stored with 0 and 1, which
    // keeps the order they were entered in.
    for (qsizetype i = 0; i < draft.options.size(); ++i)
        optionRows.append(QJsonObject{
            {u"poll_id"_s, pollId}, {u"option_text"_s, draft.options[i]}, {u"position"_s, int(i)}});
    const auto options = co_await polls.insertOptions(optionRows);
    if (options)
        co_return pollId;

    // No poll without its options: the empty poll goes again. Should that fail too, the
    // backend keeps an empty poll that no message refers to.
    const auto removed = co_await polls.removePoll(pollId);
    if (!removed)
        logWarning(u"could not delete poll "_s + pollId + u": "_s + removed.error().toString());
    // The caller gets the error that stopped the options, whether or not the removal worked.
    co_return options.error();
}

QCoro::Task<std::optional<QVariantMap>>
CommunityPollService::creatorProfile(QString creatorId) const
{
    if (creatorId.isEmpty())
        co_return std::nullopt;
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (!session)
        co_return std::nullopt;
    const auto row = co_await session->profile(creatorId);
    // A failed read and a missing row both end as none, and nothing is logged here.
    if (!row || !row.value())
        co_return std::nullopt;
    const QVariantMap& profile = *row.value();
    QVariantMap creator;
    // Just these four fields are passed on; one that the row lacks is present in the result as an
    // invalid variant.
    for (const QString& key : {u"id"_s, u"avatar_url"_s, u"display_name"_s, u"username"_s})
        creator.insert(key, profile.value(key));
    co_return creator;
}

} // namespace korvantis
