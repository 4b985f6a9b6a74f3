#include "community_settings_rules.h"

#include "features/communities/community_link_service.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::management {

namespace {

bool isActive(const QVariantMap& row)
{
    return textOf(row, u"status"_s).trimmed().toLower() == "active"_L1 &&
           !isTrue(row.value(u"is_banned"_s));
}

} // namespace

int roleRank(const QVariant& role)
{
    const QString text = textValue(role).trimmed().toLower();
    if (text == "owner"_L1)
        return 4;
    if (text == "admin"_L1)
        return 3;
    return 1;
}

CallerRole resolveCallerRole(const QString& ownerId, const QStringList& myIds,
                             const QList<std::optional<QVariantMap>>& rowsById,
                             const QVariantList& allRows, const QString& previousRole)
{
    CallerRole result;
    const QString owner = ownerId.trimmed().toLower();
    result.isOwner = !owner.isEmpty() && myIds.contains(owner);

    QString bestRole;
    int bestRank = -1;
    const auto consider = [&](const QVariantMap& row, const QString& role) {
        const int rank = roleRank(role);
        if (rank <= bestRank)
            return;
        bestRank = rank;
        bestRole = role;
        result.fromMembership = true;
        result.muted =
            isTrue(row.value(u"muted"_s)) || textOf(row, u"notification_level"_s) == "none"_L1;
        result.favorite = isTrue(row.value(u"is_favorite"_s));
        const QVariant autoplay = row.value(u"meme_autoplay_enabled"_s);
        result.memeAutoplay = !(autoplay.typeId() == QMetaType::Bool && !autoplay.toBool());
    };

    for (const std::optional<QVariantMap>& row : rowsById) {
        if (!row || !isActive(*row))
            continue;
        const QString role = textOf(*row, u"role"_s).trimmed();
        if (!role.isEmpty())
            consider(*row, role);
    }
    if (bestRole.isEmpty()) {
        for (const QVariant& value : allRows) {
            const QVariantMap row = value.toMap();
            if (!isActive(row) || !myIds.contains(textOf(row, u"user_id"_s).trimmed().toLower()))
                continue;
            consider(row, textOf(row, u"role"_s).trimmed());
        }
    }

    const QString best = bestRole.toLower();
    if (result.isOwner || best == "owner"_L1)
        result.role = u"owner"_s;
    else if (!best.isEmpty())
        result.role = best;
    else
        result.role = previousRole;
    return result;
}

QString formatRequestAge(const QString& createdAt, const QDateTime& now)
{
    const std::optional<QDateTime> time = timeOf(createdAt);
    if (!time)
        return {};
    const QDateTime local = time->toLocalTime();
    const qint64 days = local.msecsTo(now) / (24LL * 60 * 60 * 1000);
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Yesterday"_s;
    if (days < 7)
        return QString::number(days) + u"d ago"_s;
    const QDate date = local.date();
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

QString inviteLinkKey(const QString& communityId, const QString& communitySlug)
{
    const QString key = communitySlug.trimmed();
    return key.isEmpty() ? communityId.trimmed() : key;
}

QString normalizeInviteLink(const CommunityLinkService& links, const QString& link,
                            const QString& communityId, const QString& communitySlug)
{
    const QString own = links.buildCommunityUrl(inviteLinkKey(communityId, communitySlug));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return own;
    // Split before decoding, so that an encoded slash stays inside its segment.
    QStringList segments;
    for (const QString& part : url.path(QUrl::FullyEncoded).split(u'/')) {
        const QString segment = QUrl::fromPercentEncoding(part.toUtf8());
        if (!segment.trimmed().isEmpty())
            segments.append(segment);
    }
    if (segments.size() > 1) {
        const QString first = segments.first().toLower();
        if (first == "c"_L1 || first == "community"_L1)
            return links.buildCommunityUrl(segments.at(1));
    }
    return own;
}

QString inviteLinkFromAnswer(const QJsonValue& answer)
{
    if (!answer.isObject())
        return {};
    const QJsonObject object = answer.toObject();
    QJsonValue value = object.value(u"invite_url"_s);
    if (value.isNull() || value.isUndefined())
        value = object.value(u"share_link"_s);
    return textValue(value.toVariant()).trimmed();
}

QVariantList filterJoinRequests(const QVariantList& requests, const QString& search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return requests;
    QVariantList shown;
    for (const QVariant& value : requests) {
        const QVariantMap request = value.toMap();
        const QString name = textOf(request.value(u"profile"_s).toMap(), u"username"_s);
        if (name.toLower().contains(needle) ||
            textOf(request, u"message"_s).toLower().contains(needle))
            shown.append(value);
    }
    return shown;
}

} // namespace korvantis::management
