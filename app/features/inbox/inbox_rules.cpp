#include "features/inbox/inbox_rules.h"

#include "utils/row_values.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::inbox {

namespace {

bool isPresent(const QVariantMap& row, const QString& key)
{
    return !isMissing(row.value(key));
}

// The text before the message's first colon, trimmed, when that colon is not its first
// character.
std::optional<QString> namePrefix(const QVariantMap& row)
{
    const QString message = textOf(row, u"message"_s);
    const qsizetype colon = message.indexOf(u':');
    if (colon < 1)
        return std::nullopt;
    return message.left(colon).trimmed();
}

// The first present value of the keys, as text.
QString firstPresent(const QVariantMap& row, std::initializer_list<QString> keys)
{
    for (const QString& key : keys) {
        if (isPresent(row, key))
            return textOf(row, key);
    }
    return {};
}

qint64 elapsedMs(const QDateTime& from, const QDateTime& now)
{
    return from.msecsTo(now);
}

constexpr qint64 MinuteMs = 60 * 1000;
constexpr qint64 DayMs = 24 * 60 * MinuteMs;

} // namespace

QVariantMap fromNotifier(const QVariantMap& row)
{
    QVariantMap copy = row;
    copy.insert(u"_source"_s, NotifierSource);
    return copy;
}

QVariantMap fromNotifications(const QVariantMap& row)
{
    QVariantMap copy = row;
    copy.insert(u"_source"_s, NotificationsSource);
    const QVariant type = row.value(u"type"_s);
    copy.insert(u"title"_s, isMissing(type) ? u"Activity"_s : textValue(type).replace(u'_', u' '));
    copy.insert(u"sender_name"_s, namePrefix(row).value_or(u"Korvantis"_s));
    copy.insert(u"is_read"_s, readFlag(row));
    return copy;
}

bool readFlag(const QVariantMap& row)
{
    return isTrue(row.value(u"is_read"_s)) || isPresent(row, u"read_at"_s);
}

QString senderFor(const QVariantMap& row)
{
    const QString named = (isPresent(row, u"sender_name"_s) ? textOf(row, u"sender_name"_s)
                                                            : textOf(row, u"sender_username"_s))
                              .trimmed();
    if (!named.isEmpty())
        return named;
    return namePrefix(row).value_or(u"Community member"_s);
}

QString communityFor(const QVariantMap& row)
{
    const QString named = textOf(row, u"community_name"_s).trimmed();
    if (!named.isEmpty())
        return named;
    static const QRegularExpression pattern(u"\\b(?:in|from)\\s+(.+)$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(textOf(row, u"title"_s).trimmed());
    if (match.hasMatch())
        return match.captured(1).trimmed();
    return u"Korvantis Community"_s;
}

QStringList senderNames(const QVariantList& rows)
{
    QStringList names;
    for (const QVariant& entry : rows) {
        const QString name = senderFor(entry.toMap());
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QStringList communityNames(const QVariantList& rows)
{
    QStringList names;
    for (const QVariant& entry : rows) {
        const QString name = communityFor(entry.toMap());
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QHash<QString, QVariantMap> indexByLowerName(const QVariantList& rows, const QString& key)
{
    QHash<QString, QVariantMap> index;
    for (const QVariant& entry : rows) {
        const QVariantMap row = entry.toMap();
        index.insert(textOf(row, key).toLower(), row);
    }
    return index;
}

QVariantList enrich(const QVariantList& rows, const QHash<QString, QVariantMap>& profilesByName,
                    const QHash<QString, QVariantMap>& communitiesByName)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const QVariant& entry : rows) {
        QVariantMap row = entry.toMap();
        const QString sender = senderFor(row);
        const QString community = communityFor(row);
        const QVariantMap profile = profilesByName.value(sender.toLower());
        const QVariantMap place = communitiesByName.value(community.toLower());
        const QString senderAvatar =
            isPresent(row, u"sender_avatar"_s)
                ? textOf(row, u"sender_avatar"_s)
                : firstPresent(profile, {u"profile_url"_s, u"avatar_url"_s});
        const QString communityAvatar = isPresent(row, u"community_avatar"_s)
                                            ? textOf(row, u"community_avatar"_s)
                                            : firstPresent(place, {u"avatar_url"_s});
        row.insert(u"sender_name"_s, sender);
        row.insert(u"community_name"_s, community);
        row.insert(u"sender_avatar"_s, senderAvatar);
        row.insert(u"community_avatar"_s, communityAvatar);
        row.insert(u"is_read"_s, readFlag(row));
        out.append(row);
    }
    return out;
}

QVariantList sortedNewestFirst(QVariantList rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        return textOf(a.toMap(), u"created_at"_s) > textOf(b.toMap(), u"created_at"_s);
    });
    return rows;
}

QStringList groupHeadings()
{
    return {u"Today"_s, u"This week"_s, u"Last 30 days"_s, u"Earlier"_s};
}

QString groupFor(const QString& createdAt, const QDateTime& now)
{
    const std::optional<QDateTime> time = timeOf(createdAt);
    if (!time)
        return u"Earlier"_s;
    const qint64 days = elapsedMs(*time, now) / DayMs;
    if (days < 1)
        return u"Today"_s;
    if (days < 7)
        return u"This week"_s;
    if (days < 30)
        return u"Last 30 days"_s;
    return u"Earlier"_s;
}

QList<std::pair<QString, QVariantList>> grouped(const QVariantList& rows, const QDateTime& now)
{
    const QStringList headings = groupHeadings();
    QList<QVariantList> groups(headings.size());
    for (const QVariant& entry : rows) {
        const QString heading = groupFor(textOf(entry.toMap(), u"created_at"_s), now);
        groups[headings.indexOf(heading)].append(entry);
    }
    QList<std::pair<QString, QVariantList>> out;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (!groups[i].isEmpty())
            out.append({headings[i], groups[i]});
    }
    return out;
}

QString shortAge(const QString& time, const QDateTime& now)
{
    const std::optional<QDateTime> parsed = timeOf(time);
    if (!parsed)
        return {};
    const qint64 minutes = elapsedMs(*parsed, now) / MinuteMs;
    if (minutes < 1)
        return u"now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"m"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + u"h"_s;
    const qint64 days = hours / 24;
    if (days < 7)
        return QString::number(days) + u"d"_s;
    if (days < 30)
        return QString::number(days / 7) + u"w"_s;
    return QString::number(days / 30) + u"mo"_s;
}

QString badgeKind(const QString& title)
{
    const QString lower = title.toLower();
    const auto any = [&lower](std::initializer_list<QString> words) {
        return std::any_of(words.begin(), words.end(),
                           [&lower](const QString& word) { return lower.contains(word); });
    };
    if (any({u"💧"_s, u"drop"_s}))
        return u"drop"_s;
    if (any({u"join"_s}))
        return u"join"_s;
    if (any({u"left"_s, u"leave"_s}))
        return u"leave"_s;
    if (any({u"login"_s, u"security"_s, u"alert"_s}))
        return u"alert"_s;
    return {};
}

bool showsViewPill(const QString& title)
{
    const QString lower = title.toLower();
    for (const QString& word : {u"join"_s, u"💧"_s, u"drop"_s, u"request"_s}) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

QString tableFor(const std::optional<QVariantMap>& row)
{
    if (row && textOf(*row, u"_source"_s) == NotificationsSource)
        return NotificationsSource;
    return NotifierSource;
}

QString platformLabel(const QVariant& platform)
{
    if (isMissing(platform))
        return u"communities"_s;
    const QString text = textValue(platform);
    return text == u"both"_s ? u"Korvantis + Communities"_s : text;
}

} // namespace korvantis::inbox
