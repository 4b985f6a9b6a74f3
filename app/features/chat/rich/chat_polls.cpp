/*
 * Keeps one cache entry per poll id and answers bubbles from it at once, while coroutines fill the
 * entry in the background. An entry starts as loading and ends with a view or with none, which
 * reads as failed. After each change pollChanged makes the bubbles call pollState again. A vote
 * goes to the backend first and then restarts the load, so counts come from a fresh read.
 */
#include "chat_polls.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

ChatPolls::ChatPolls(QObject* parent)
    : ServicesUser(parent), m_service(std::make_unique<CommunityPollService>())
{
}

void ChatPolls::setServices(ServicesContext services)
{
    m_service = std::make_unique<CommunityPollService>(std::move(services));
}

bool ChatPolls::isPreviewOption(const QString& optionId)
{
    return optionId.startsWith("preview_"_L1);
}

QVariantMap ChatPolls::pollState(const QString& pollId)
{
    if (pollId.isEmpty())
        return {{u"status"_s, u"failed"_s}};
    auto it = m_entries.find(pollId);
    if (it == m_entries.end()) {
        startLoad(pollId);
        // The insert in startLoad invalidates the iterator, so the entry is looked up again; it is
        // present because startLoad inserts before it loads.
        it = m_entries.find(pollId);
    }
    if (it->loading)
        return {{u"status"_s, u"loading"_s}};
    if (!it->view)
        return {{u"status"_s, u"failed"_s}};
    return {{u"status"_s, u"loaded"_s}, {u"view"_s, *it->view}};
}

void ChatPolls::reload(const QString& pollId)
{
    const auto it = m_entries.constFind(pollId);
    // An id that was never asked for is ignored too, as its first load belongs to pollState.
    if (it == m_entries.cend() || it->loading || it->view)
        return;
    startLoad(pollId);
    Q_EMIT pollChanged(pollId);
}

void ChatPolls::startLoad(const QString& pollId)
{
    // The counter is shared by all polls, so no two loads carry the same number. If load 5 is
    // running when a vote starts load 6, the answer to 5 finds 6 in the entry and is dropped.
    const int generation = ++m_generation;
    m_entries.insert(pollId, Entry{generation, true, std::nullopt});
    load(pollId, generation);
}

QCoro::Task<void> ChatPolls::load(QString pollId, int generation)
{
    // The object may be destroyed during the await, so members are touched afterwards only once
    // this pointer has been checked.
    QPointer<ChatPolls> self(this);
    // The service outlives this await only while the object does: hold it by value here.
    const CommunityPollService service = *m_service;
    std::optional<QVariantMap> view = co_await service.getPoll(pollId, m_voterId);
    if (!self)
        co_return;
    const auto it = self->m_entries.find(pollId);
    // A newer load of this poll (after a vote) decides.
    if (it == self->m_entries.end() || it->generation != generation)
        co_return;
    it->loading = false;
    it->view = std::move(view);
    Q_EMIT self->pollChanged(pollId);
}

void ChatPolls::vote(const QString& pollId, const QString& optionId)
{
    if (pollId.isEmpty() || isPreviewOption(optionId)) {
        Q_EMIT snackRequested(u"This poll could not be loaded, so it cannot take a vote."_s, true);
        return;
    }
    castVote(pollId, optionId);
}

QCoro::Task<void> ChatPolls::castVote(QString pollId, QString optionId)
{
    QPointer<ChatPolls> self(this);
    const CommunityPollService service = *m_service;
    const supabase::Result<void> voted = co_await service.votePoll(optionId, pollId, m_voterId);
    if (!self)
        co_return;
    // A failed vote leaves the cached entry alone, so bubbles go on showing the poll as it was.
    if (!voted) {
        Q_EMIT self->snackRequested(u"Error voting: "_s + voted.error().message, true, 2000);
        co_return;
    }
    // The poll is read afresh, with the reader's new choice.
    self->startLoad(pollId);
    Q_EMIT self->pollChanged(pollId);
    Q_EMIT self->snackRequested(u"Your vote has been recorded!"_s, false, 2000);
}

} // namespace korvantis::chat
