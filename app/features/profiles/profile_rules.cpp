#include "features/profiles/profile_rules.h"

#include "utils/row_values.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace korvantis::profiles {

namespace {

QString trimmedText(const QVariantMap& row, const QString& key)
{
    return textOf(row, key).trimmed();
}

} // namespace

FollowState stateFromStatus(const std::optional<QString>& status)
{
    if (status == u"accepted"_s)
        return FollowState::Following;
    if (status == u"pending"_s)
        return FollowState::Requested;
    return FollowState::None;
}

QString followLabel(FollowState state)
{
    switch (state) {
    case FollowState::Requested:
        return u"Requested"_s;
    case FollowState::Following:
        return u"Following"_s;
    case FollowState::None:
        break;
    }
    return u"Follow"_s;
}

QString newFollowStatus(bool isPrivate)
{
    return isPrivate ? u"pending"_s : u"accepted"_s;
}

FollowStep afterFollow(bool isPrivate, bool inserted, const PairRead& readBack)
{
    const FollowState made = isPrivate ? FollowState::Requested : FollowState::Following;
    if (inserted)
        return {made, true, false};
    // The pair may already have a row (followed elsewhere since the page loaded).
    if (!readBack.ok)
        return {std::nullopt, false, false};
    if (!readBack.found)
        return {std::nullopt, false, true};
    const FollowState stored = stateFromStatus(readBack.status);
    return {stored == FollowState::None ? made : stored, true, false};
}

FollowStep afterUnfollow(bool deleted)
{
    return {deleted ? std::optional(FollowState::None) : std::nullopt, false, false};
}

QString listPicture(const QVariantMap& row)
{
    const QVariant profileUrl = row.value(u"profile_url"_s);
    return isMissing(profileUrl) ? textOf(row, u"avatar_url"_s) : textValue(profileUrl);
}

QString pagePicture(const QVariantMap& row, const QString& given)
{
    for (const QString& url :
         {trimmedText(row, u"avatar_url"_s), trimmedText(row, u"profile_url"_s), given.trimmed()}) {
        if (!url.isEmpty())
            return url;
    }
    return QString();
}

QString shownUsername(const QVariantMap& row, const QString& given, const QString& fallback)
{
    const QString name = trimmedText(row, u"username"_s);
    if (!name.isEmpty())
        return name;
    return given.trimmed().isEmpty() ? fallback : given;
}

QString displayName(const QVariantMap& row, const QString& shown)
{
    const QString above = trimmedText(row, u"above_name"_s);
    return above.isEmpty() ? shown : above;
}

bool isVerified(const QVariantMap& row, bool partnerBadge)
{
    return isTrue(row.value(u"is_verified"_s)) || isTrue(row.value(u"is_verified_max"_s)) ||
           partnerBadge;
}

bool hasPartnerBadge(const std::optional<QVariantMap>& programme)
{
    return programme && isTrue(programme->value(u"verified_badge"_s)) &&
           isTrue(programme->value(u"is_active"_s));
}

QString platformOf(const QVariantMap& row)
{
    const QVariant value = row.value(u"profile_platform"_s);
    return (isMissing(value) ? u"korvantis"_s : textValue(value)).trimmed().toLower();
}

QString platformNote(const QString& platform)
{
    if (platform == u"both"_s)
        return u"This user is also available on Korvantis."_s;
    if (platform == u"korvantis"_s)
        return u"This is a Korvantis user. View account on Korvantis."_s;
    return QString();
}

QString platformLine(const QVariant& value)
{
    const QString platform = isMissing(value) ? u"korvantis"_s : textValue(value);
    if (platform == u"both"_s)
        return u"Korvantis + Communities"_s;
    if (platform == u"korvantis"_s)
        return u"Korvantis"_s;
    return u"Communities"_s;
}

QString initialOf(const QString& name)
{
    return name.isEmpty() ? u"?"_s : name.left(1).toUpper();
}

bool matchesSearch(const QVariantMap& row, const QString& search)
{
    return textOf(row, u"username"_s).toLower().contains(search.toLower());
}

QVariantList allLinks(const QVariantList& linkRows, const QString& bio)
{
    static const QRegularExpression addresses(
        u"(?:(?:https?://)|(?:www\\.))[^\\s]+|(?:[a-zA-Z0-9-]+\\.)+(?:com|org|net|io|app|dev|co|in)"
        "(?:/[^\\s]*)?"_s,
        QRegularExpression::CaseInsensitiveOption);
    QVariantList links;
    QSet<QString> seen;
    const auto add = [&](const QString& title, const QString& url) {
        if (url.isEmpty() || seen.contains(url.toLower()))
            return;
        seen.insert(url.toLower());
        links.append(QVariantMap{{u"id"_s, url}, {u"title"_s, title}, {u"url"_s, url}});
    };
    for (const QVariant& row : linkRows)
        add(trimmedText(row.toMap(), u"title"_s), trimmedText(row.toMap(), u"url"_s));
    auto matches = addresses.globalMatch(bio);
    while (matches.hasNext())
        add(QString(), matches.next().captured());
    return links.mid(0, MaxLinks);
}

QString externalUrl(const QString& url)
{
    static const QRegularExpression web(u"^https?://"_s, QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = url.trimmed();
    return web.match(trimmed).hasMatch() ? trimmed : u"https://"_s + trimmed;
}

QString messageViewerId(const QString& currentProfileId, const QString& authUserId,
                        const std::optional<QVariantList>& savedAccounts)
{
    if (!currentProfileId.trimmed().isEmpty())
        return currentProfileId.trimmed();
    if (authUserId.isEmpty())
        return QString();
    if (!savedAccounts || savedAccounts->isEmpty())
        return authUserId;
    QVariantMap chosen = savedAccounts->first().toMap();
    for (const QVariant& account : *savedAccounts) {
        if (textOf(account.toMap(), u"auth_user_id"_s) == authUserId) {
            chosen = account.toMap();
            break;
        }
    }
    const QString profileId = textOf(chosen, u"profile_id"_s);
    return profileId.isEmpty() ? authUserId : profileId;
}

QString helpRefusal(const QString& problemText, bool hasUser)
{
    if (problemText.trimmed().size() < MinProblemLength)
        return u"Please explain the problem in a little more detail."_s;
    if (!hasUser)
        return u"Please sign in again before sending a request."_s;
    return QString();
}

QString helpSubject(const QString& subject, const QString& category)
{
    const QString trimmed = subject.trimmed();
    return trimmed.isEmpty() ? category : trimmed;
}

QString helpPriority(bool requestedBackup)
{
    return requestedBackup ? u"high"_s : u"normal"_s;
}

DashRing dashRing(double width, double height)
{
    constexpr double Dash = 5;
    constexpr double Gap = 4;
    DashRing ring;
    ring.radius = std::min(width, height) / 2 - 2;
    if (ring.radius <= 0)
        return ring;
    const double circumference = 2 * std::numbers::pi * ring.radius;
    ring.count = int(std::floor(circumference / (Dash + Gap)));
    ring.sweep = Dash / circumference * 2 * std::numbers::pi;
    ring.step = (Dash + Gap) / circumference * 2 * std::numbers::pi;
    return ring;
}

} // namespace korvantis::profiles
