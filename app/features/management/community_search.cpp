#include "features/management/community_search.h"

#include "data/message_search_repository.h"
#include "features/management/community_members_state.h"
#include "features/management/community_search_rules.h"
#include "features/management/community_settings_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis {

CommunitySearch::CommunitySearch(QObject* parent)
    : ServicesUser(parent),
      m_memberResults({
          {"title",
           [this](const QVariantMap& row) {
               return community_search::resultTitle(row, m_members ? m_members->viewer()
                                                                   : members::Viewer{});
           }},
          {"subtitle", [](const QVariantMap& row) { return members::roleLabel(row); }},
      }),
      m_messageResults({
          {"title", [](const QVariantMap& row) { return textOf(row, u"message_text"_s); }},
          {"subtitle",
           [this](const QVariantMap& row) {
               return management::formatRequestAge(textOf(row, u"created_at"_s), m_services.now());
           }},
      })
{
}

void CommunitySearch::setMembers(CommunityMembersState* members)
{
    if (members == m_members)
        return;
    if (m_members)
        disconnect(m_members, nullptr, this, nullptr);
    m_members = members;
    if (m_members) {
        // A member renamed, muted or kicked from a result's sheet shows so in the results.
        connect(m_members, &CommunityMembersState::membersChanged, this,
                &CommunitySearch::filterMembers);
        connect(m_members, &CommunityMembersState::viewerResolved, this,
                [this] { m_memberResults.recompute(); });
    }
    filterMembers();
    Q_EMIT membersChanged();
}

QString CommunitySearch::emptyMessagesText() const
{
    return community_search::emptyMessagesText(m_answered);
}

void CommunitySearch::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void CommunitySearch::setAnswered(const QString& query)
{
    m_answered = query;
    Q_EMIT messagesAnswered();
}

void CommunitySearch::filterMembers()
{
    const QVariantList all = m_members ? m_members->memberRows() : QVariantList{};
    m_memberResults.setRows(community_search::sheetMembers(all, m_text));
}

void CommunitySearch::reset()
{
    ++m_generation;
    m_text.clear();
    filterMembers();
    m_messageResults.setRows({});
    setSearching(false);
    setAnswered({});
}

void CommunitySearch::runSearch(const QString& text)
{
    m_text = text.trimmed();
    filterMembers();
    if (m_text.size() >= community_search::MessageSearchMinimum) {
        searchMessages(m_text);
        return;
    }
    ++m_generation;
    m_messageResults.setRows({});
    setSearching(false);
    setAnswered({});
}

QCoro::Task<void> CommunitySearch::searchMessages(QString query)
{
    QPointer<CommunitySearch> self(this);
    const quint64 generation = ++m_generation;
    setSearching(true);
    const auto rows =
        co_await MessageSearchRepository(m_services).searchMessages(m_communityId, query);
    if (!self || generation != m_generation)
        co_return;
    setSearching(false);
    if (!rows.ok()) {
        qCWarning(lcBackend).noquote() << "Community search failed:" << rows.error().message;
        co_return;
    }
    m_messageResults.setRows(rows.value());
    setAnswered(query);
}

} // namespace korvantis
