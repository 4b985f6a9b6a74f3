#include "features/management/community_search_rules.h"

#include "utils/row_values.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace korvantis::community_search {

namespace {

QString lowerText(const QVariantMap& row, const QString& key)
{
    return textOf(row, key).toLower();
}

QVariantList matching(const QVariantList& members, const QString& text,
                      const std::function<bool(const QVariantMap&, const QString&)>& matches)
{
    const QString query = text.trimmed().toLower();
    if (query.isEmpty())
        return members;
    QVariantList found;
    for (const QVariant& entry : members) {
        if (matches(entry.toMap(), query))
            found.append(entry);
    }
    return found;
}

} // namespace

QVariantList filtered(const QVariantList& members, const QString& text)
{
    return matching(members, text, [](const QVariantMap& member, const QString& query) {
        const QVariantMap profile = member.value(u"profile"_s).toMap();
        return lowerText(profile, u"username"_s).contains(query) ||
               lowerText(profile, u"bio"_s).contains(query);
    });
}

QVariantList sheetMembers(const QVariantList& members, const QString& text)
{
    return matching(members, text, [](const QVariantMap& member, const QString& query) {
        const QVariantMap profile = member.value(u"profile"_s).toMap();
        return lowerText(profile, u"username"_s).contains(query) ||
               lowerText(member, u"nickname"_s).contains(query) ||
               lowerText(member, u"role"_s).contains(query);
    });
}

QString resultTitle(const QVariantMap& member, const members::Viewer& viewer)
{
    const QString name = members::displayName(member);
    return members::isSelfWide(member, viewer) ? name + u" (You)"_s : name;
}

QString emptyMessagesText(const QString& answeredQuery)
{
    return answeredQuery.trimmed().size() >= MessageSearchMinimum
               ? u"No results"_s
               : u"Type at least 2 letters to search chat"_s;
}

} // namespace korvantis::community_search
