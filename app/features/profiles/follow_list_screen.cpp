#include "features/profiles/follow_list_screen.h"

#include "data/account_session.h"
#include "data/follow_repository.h"
#include "features/profiles/profile_rules.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString nameOf(const QVariantMap& row)
{
    const QVariant name = row.value(u"username"_s);
    return isMissing(name) ? u"Member"_s : textValue(name);
}

QList<KeyedRowModel::Field> userFields()
{
    return {
        {"name", [](const QVariantMap& row) { return nameOf(row); }},
        {"picture", [](const QVariantMap& row) { return profiles::listPicture(row); }},
        {"initial",
         [](const QVariantMap& row) {
             // A name of no characters shows a neutral mark rather than nothing.
             return profiles::initialOf(nameOf(row));
         }},
        {"platform",
         [](const QVariantMap& row) {
             return profiles::platformLine(row.value(u"profile_platform"_s));
         }},
    };
}

} // namespace

FollowListState::FollowListState(QObject* parent) : ServicesUser(parent), m_model(userFields()) {}

void FollowListState::componentComplete()
{
    m_started = true;
    load();
}

void FollowListState::setSubjectId(const QString& id)
{
    if (id == m_subjectId)
        return;
    m_subjectId = id;
    Q_EMIT subjectIdChanged();
}

void FollowListState::setShowFollowing(bool following)
{
    if (following == m_showFollowing)
        return;
    m_showFollowing = following;
    Q_EMIT showFollowingChanged();
    if (m_started)
        load();
}

void FollowListState::setOwnList(bool own)
{
    if (own == m_ownList)
        return;
    m_ownList = own;
    Q_EMIT ownListChanged();
}

void FollowListState::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    applyFilter();
}

void FollowListState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void FollowListState::applyFilter()
{
    QVariantList shown;
    for (const QVariant& row : std::as_const(m_users)) {
        if (m_ownList || profiles::matchesSearch(row.toMap(), m_searchText))
            shown.append(row);
    }
    m_model.setRows(shown);
}

QCoro::Task<void> FollowListState::load()
{
    QPointer<FollowListState> self(this);
    const int generation = ++m_generation;
    const QString subject = m_subjectId.trimmed();
    const bool following = m_showFollowing;
    const bool own = m_ownList;
    const ServicesContext services = m_services;
    // Another user's list keeps its rows on screen while a later tab loads.
    if (own || m_users.isEmpty())
        setLoading(true);

    std::optional<QVariantList> rows;
    if (subject.isEmpty()) {
        rows = QVariantList();
    } else {
        const auto ids = co_await FollowRepository(services).acceptedIds(subject, following);
        if (ids.ok()) {
            QPointer<AccountSession> session = AccountSession::of(services.backend());
            if (session) {
                const auto found = co_await session->followListProfiles(ids.value(), !own);
                if (found.ok())
                    rows = found.value();
            }
        }
    }
    if (!self || generation != m_generation)
        co_return;
    // A failed read keeps the rows already shown.
    if (rows) {
        m_users = *rows;
        applyFilter();
    }
    setLoading(false);
    Q_EMIT loadFinished();
}

QCoro::Task<bool> FollowListState::_removeRelation(QString otherId)
{
    QPointer<FollowListState> self(this);
    const ServicesContext services = m_services;
    FollowRepository repository(services);
    // Removing needs a signed-in account; the relation is the one this list was loaded for.
    if (!m_ownList || repository.sessionUserId().isEmpty() || m_subjectId.trimmed().isEmpty())
        co_return false;
    const QString me = m_subjectId.trimmed();
    const QString follower = m_showFollowing ? me : otherId;
    const QString followed = m_showFollowing ? otherId : me;
    const auto removed = co_await repository.unfollow(follower, followed);
    if (!removed.ok() || !self)
        co_return removed.ok();
    load();
    co_return true;
}

} // namespace korvantis
