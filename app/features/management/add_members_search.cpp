#include "features/management/add_members_search.h"

#include "data/like_pattern.h"
#include "data/profile_repository.h"
#include "features/management/member_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The most profiles one search shows.
constexpr int ResultLimit = 20;

QString nameOf(const QVariantMap& row)
{
    const QVariant username = row.value(u"username"_s);
    return isMissing(username) ? u"User"_s : textValue(username);
}

QList<KeyedRowModel::Field> resultFields()
{
    return {
        {"userId", [](const QVariantMap& row) { return textOf(row, u"id"_s); }},
        {"name", [](const QVariantMap& row) { return nameOf(row); }},
        {"avatarUrl",
         [](const QVariantMap& row) {
             const QString picture = textOf(row, u"profile_url"_s);
             return picture.isEmpty() ? textOf(row, u"avatar_url"_s) : picture;
         }},
        {"initial", [](const QVariantMap& row) { return members::initialOf(nameOf(row)); }},
    };
}

} // namespace

AddMembersSearch::AddMembersSearch(QObject* parent)
    : ServicesUser(parent), m_results(resultFields())
{
}

void AddMembersSearch::setExcludedIds(const QStringList& ids)
{
    if (ids == m_excludedIds)
        return;
    m_excludedIds = ids;
    Q_EMIT excludedIdsChanged();
}

void AddMembersSearch::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void AddMembersSearch::textEdited(const QString& text)
{
    if (text.trimmed().size() >= 2)
        searchProfiles(text);
}

void AddMembersSearch::clear()
{
    ++m_generation;
    m_results.setRows({});
    setSearching(false);
}

QCoro::Task<void> AddMembersSearch::searchProfiles(QString query)
{
    QPointer<AddMembersSearch> self(this);
    const quint64 generation = ++m_generation;
    setSearching(true);
    const auto rows =
        co_await ProfileRepository(m_services).searchByUsername(likeContains(query), ResultLimit);
    if (!self || generation != m_generation)
        co_return;
    if (!rows.ok()) {
        qCWarning(lcBackend) << "Error searching profiles:" << rows.error().message;
    } else {
        const QSet<QString> excluded(m_excludedIds.cbegin(), m_excludedIds.cend());
        QVariantList shown;
        for (const QVariant& row : rows.value()) {
            if (!excluded.contains(textOf(row.toMap(), u"id"_s)))
                shown.append(row);
        }
        m_results.setRows(shown);
    }
    setSearching(false);
    Q_EMIT searchFinished();
}

} // namespace korvantis
