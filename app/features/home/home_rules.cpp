/*
 * Computes the home shell's decisions and geometry in free functions that keep no state between
 * calls. Row and payload maps come in with keys that may be missing or null, and the readers
 * settle what stands in for them. Account choice matches through profileIdOf. The pane functions
 * share paneUpperBound, so a drawn and a dragged width obey the same limits. arcRadius underlies
 * the arc's angles, and arcDestination combines radius and step into a position.
 */
#include "features/home/home_rules.h"

#include "utils/safe_image.h"

#include <QRegularExpression>
#include <QtMath>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::home {

QVariantMap refreshedAccount(const QVariantMap& saved, const QVariantMap& profile)
{
    // Starting from the saved row keeps the keys that are not taken below, such as login_type,
    // which signInKind reads.
    QVariantMap account = saved;
    const auto take = [&](const QString& key, const QString& savedKey) {
        const QVariant fresh = profile.value(key);
        account.insert(key, isMissing(fresh) ? saved.value(savedKey) : fresh);
    };
    take(u"avatar_url"_s, u"avatar_url"_s);
    take(u"profile_url"_s, u"avatar_url"_s);
    take(u"username"_s, u"username"_s);
    take(u"above_name"_s, u"above_name"_s);
    take(u"is_verified"_s, u"is_verified"_s);
    return account;
}

QVariantMap fallbackAccount(const QVariantMap& profile)
{
    const QVariant avatar = profile.value(u"avatar_url"_s);
    // With no auth_user_id in the map, signInKind answers email for it although login_type is
    // google.
    return {
        {u"profile_id"_s, profile.value(u"id"_s)},
        {u"id"_s, profile.value(u"id"_s)},
        {u"username"_s, profile.value(u"username"_s)},
        {u"avatar_url"_s, isMissing(avatar) ? profile.value(u"profile_url"_s) : avatar},
        {u"profile_url"_s, profile.value(u"profile_url"_s)},
        {u"banner_url"_s, profile.value(u"banner_url"_s)},
        {u"is_private"_s, profile.value(u"is_private"_s)},
        {u"login_type"_s, u"google"_s},
    };
}

QString signInKind(const QVariantMap& account)
{
    if (text(account.value(u"login_type"_s)) != u"google"_s)
        return u"korvantis"_s;
    const QString authUser = text(account.value(u"auth_user_id"_s)).trimmed().toLower();
    const QString profile = text(account.value(u"profile_id"_s)).trimmed().toLower();
    return authUser.isEmpty() || authUser == profile ? u"email"_s : u"google"_s;
}

QString signInLabel(const QVariantMap& account)
{
    const QString kind = signInKind(account);
    if (kind == u"google"_s)
        return u"Google account"_s;
    return kind == u"email"_s ? u"Email account"_s : u"Korvantis account"_s;
}

QString profileIdOf(const QVariant& account)
{
    if (isMissing(account))
        return {};
    return textValue(account.toMap().value(u"profile_id"_s));
}

QVariant chooseActiveAccount(const QVariantList& accounts, const QVariant& active,
                             bool preserveActive, const QString& requestedProfileId)
{
    // Gives an invalid variant when no row matches, which the callers test with isValid.
    const auto find = [&accounts](const QString& profileId) -> QVariant {
        for (const QVariant& account : accounts) {
            if (profileIdOf(account) == profileId)
                return account;
        }
        return {};
    };
    const bool hasActive = !isMissing(active);
    // Preserving swaps in the listed row of the same account, and keeps the old value when the
    // list does not have it.
    if (preserveActive && hasActive) {
        const QVariant match = find(profileIdOf(active));
        return match.isValid() ? match : active;
    }
    if (!requestedProfileId.isEmpty()) {
        const QVariant match = find(requestedProfileId);
        if (match.isValid())
            return match;
        // An unknown requested id leads to the first account rather than back to the current one.
        return accounts.isEmpty() ? active : accounts.constFirst();
    }
    if (!hasActive && !accounts.isEmpty())
        return accounts.constFirst();
    return active;
}

double paneUpperBound(double available)
{
    // The bound never falls under 320, which std::clamp needs in the callers: 1000 gives 670,
    // while 600 gives 270 and is raised to 320.
    return std::clamp(available - 320 - 10, 320.0, 9999.0);
}

double paneWidth(double available, double chosen)
{
    const double upper = paneUpperBound(available);
    // With 1000 available and nothing chosen the pane gets 500; a chosen 900 is cut to 670 below.
    const double width = chosen > 0 ? chosen : std::clamp(available * 0.5, 320.0, upper);
    return std::clamp(width, 320.0, upper);
}

double draggedPaneWidth(double available, double chosen, double dx)
{
    // The drag starts from the width shown, not the one stored: with 1000 available, 900 chosen
    // and dx -20 the result is 650.
    return std::clamp(paneWidth(available, chosen) + dx, 320.0, paneUpperBound(available));
}

double arcRadius(double width)
{
    const double half = width / 2;
    // A circle through a chord of half-length h and rise s has the radius (h * h + s * s) / (2 *
    // s); here s is 70. A width of 400 gives about 320.7.
    return (half * half + 4900) / 140;
}

double arcHalfAngle(double width)
{
    // The ratio peaks at 1 for a width of 140, where rounding could push it past asin's domain
    // without the clamp.
    return std::asin(std::clamp((width / 2) / arcRadius(width), -1.0, 1.0));
}

double arcStep(double width)
{
    // The destination off the top, a 60 square 30 below the arc, rests at most on the bar's lower
    // edge: the spot 28 degrees along lies lower on every bar wider than a small phone's, and on
    // a desktop nothing lies below the bar, so the window cut it off there.
    const double fitting = std::acos(1 - 10 / arcRadius(width));
    // At a width of 400 the fitting angle is about 0.25 radians, some 14 degrees, so it wins over
    // 28.
    return std::min(qDegreesToRadians(28.0), fitting);
}

ArcDestination arcDestination(double width, int index, double pagePosition, double sheetValue)
{
    const double radius = arcRadius(width);
    const double theta = (index - pagePosition) * arcStep(width);
    // Full size at the current page, shrinking until one page away: the edge goes from 80 to 60,
    // the icon from 48 to 36, the first opacity factor from 1 to 0.5.
    const double distance = std::clamp(std::abs(index - pagePosition), 0.0, 1.0);
    const double scale = 1 - 0.25 * distance;
    ArcDestination destination;
    destination.centre = {width / 2 + radius * std::sin(theta),
                          radius + 60 - radius * std::cos(theta)};
    destination.edge = 80 * scale;
    destination.iconEdge = 48 * scale;
    destination.opacity = (1 - 0.5 * distance) * (1 - sheetValue);
    return destination;
}

bool swipeInProgress(double pagePosition)
{
    return std::abs(pagePosition - std::round(pagePosition)) > 0.004;
}

bool sheetOpensAfterDrag(double sheetValue, double verticalVelocity)
{
    // A fast upward flick opens it from any position, and past a quarter it opens whatever the
    // velocity.
    return sheetValue > 0.25 || verticalVelocity < -500;
}

bool isUuidShaped(const QString& value)
{
    static const QRegularExpression uuid(
        u"^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"_s);
    return uuid.match(value).hasMatch();
}

QVariantMap previewValues(const QVariantMap& community, const QString& activeProfileId)
{
    const QVariant name = community.value(u"name"_s);
    const QVariant description = community.value(u"description"_s);
    const QVariant members = community.value(u"member_count"_s);
    const QVariant isPublic = community.value(u"is_public"_s);
    return {
        {u"communityId"_s, textValue(community.value(u"id"_s))},
        {u"communityName"_s, isMissing(name) ? u"Community"_s : textValue(name)},
        {u"communitySlug"_s, textOrNull(community, u"slug"_s)},
        {u"description"_s, isMissing(description) ? QString() : textValue(description)},
        {u"memberCount"_s, isMissing(members) ? 0 : members.toInt()},
        {u"isPublic"_s, isMissing(isPublic) ? true : isPublic.toBool()},
        {u"avatarUrl"_s, textOrNull(community, u"avatar_url"_s)},
        {u"cardAsset"_s, textOrNull(community, u"card_asset"_s)},
        {u"profileId"_s,
         activeProfileId.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(activeProfileId)},
    };
}

QString otherParticipant(const QVariantMap& miniChat, const QString& profileId)
{
    const QString low = textValue(miniChat.value(u"participant_low"_s));
    const QString high = textValue(miniChat.value(u"participant_high"_s));
    return low == profileId ? high : low;
}

bool miniChatHasUnread(const QVariantMap& miniChat, const std::optional<QDateTime>& readAt,
                       const QString& profileId)
{
    const std::optional<QDateTime> lastMessageAt = timeOf(miniChat.value(u"last_message_at"_s));
    if (!lastMessageAt)
        return false;
    const QVariant sender = miniChat.value(u"last_sender_id"_s);
    const bool fromOther = isMissing(sender) || textValue(sender) != profileId;
    // A mark equal to the message time counts as read, and a message without a sender counts as
    // someone else's.
    return (!readAt || *readAt < *lastMessageAt) && fromOther;
}

BannerText bannerText(const QVariantMap& payload)
{
    const auto trimmed = [&payload](const QString& key) {
        return textValue(payload.value(key)).trimmed();
    };
    BannerText banner;
    // The first key present wins even when blank: an empty community_name beside a filled title
    // ends as Korvantis.
    if (payload.contains(u"community_name"_s))
        banner.title = trimmed(u"community_name"_s);
    else if (payload.contains(u"title"_s))
        banner.title = trimmed(u"title"_s);
    else
        banner.title = u"Community"_s;
    if (banner.title.isEmpty())
        banner.title = u"Korvantis"_s;
    banner.isDrop = trimmed(u"type"_s) == u"community_drop"_s;
    // An absent sender becomes Someone; a blank one leaves the field unset.
    const QString sender =
        payload.contains(u"sender_username"_s) ? trimmed(u"sender_username"_s) : u"Someone"_s;
    if (!sender.isEmpty())
        banner.sender = sender;
    banner.body = trimmed(u"body"_s);
    if (banner.body.isEmpty())
        banner.body = u"New notification"_s;
    banner.imageUrl = trimmed(u"image_url"_s);
    return banner;
}

QUrl safeImageSource(const QString& reference)
{
    const QString value = reference.trimmed();
    if (value.isEmpty())
        return {};
    if (value.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
        value.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return QUrl(value);
    // References come from rows and notifications: a local file only from the program's own
    // folders.
    return ownLocalImage(value.startsWith(u"file://"_s) ? QUrl(value).toLocalFile() : value);
}

bool upcomingSheetDue(const std::optional<QString>& stored, const QDateTime& now)
{
    if (!stored)
        return true;
    const QDateTime shown = QDateTime::fromString(stored->trimmed(), Qt::ISODateWithMs);
    if (!shown.isValid())
        return true;
    // A stored time in the future gives a negative span, so the sheet is not due.
    return shown.msecsTo(now) >= qint64(24) * 3600 * 1000;
}

QString upcomingSheetStamp(const QDateTime& time)
{
    // fromString in upcomingSheetDue reads text without an offset as local time, hence the
    // conversion.
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

} // namespace korvantis::home
