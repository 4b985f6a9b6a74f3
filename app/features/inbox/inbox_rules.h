#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <utility>

// The inbox's rules on plain rows: normalising, names, enrichment, order, age groups, short ages
// and the tile's kind. Rows are maps with the backend's column names plus the client's own keys
// (`_source` and the filled-in names, pictures and read flag).
namespace korvantis::inbox {

inline const QString NotifierSource = QStringLiteral("communities_notifier");
inline const QString NotificationsSource = QStringLiteral("notifications");

// A `communities_notifier` row as the inbox holds it.
QVariantMap fromNotifier(const QVariantMap& row);
// A `notifications` row as the inbox holds it: its title from `type`, its sender from the
// message's prefix and its read flag.
QVariantMap fromNotifications(const QVariantMap& row);

// Read when `is_read` is true or `read_at` holds a value.
bool readFlag(const QVariantMap& row);
// The sender's display name: sender_name (else sender_username), else the message's text
// before a colon, else "Community member".
QString senderFor(const QVariantMap& row);
// The community's name: community_name, else the words after "in" or "from" in the title, else
// "Korvantis Community".
QString communityFor(const QVariantMap& row);

// The names a batch of rows needs pictures for: distinct, non-empty, in first-seen order.
QStringList senderNames(const QVariantList& rows);
QStringList communityNames(const QVariantList& rows);

// Rows found by name, indexed by lower-cased `key`.
QHash<QString, QVariantMap> indexByLowerName(const QVariantList& rows, const QString& key);

// Each row with its sender and community names, pictures and read flag filled, same order.
QVariantList enrich(const QVariantList& rows, const QHash<QString, QVariantMap>& profilesByName,
                    const QHash<QString, QVariantMap>& communitiesByName);

// Newest `created_at` text first (plain text comparison); a row without one goes last. Stable.
QVariantList sortedNewestFirst(QVariantList rows);

// Headings of the age groups in their order.
QStringList groupHeadings();
// The heading of a row created at `createdAt` (time text), seen at `now`.
QString groupFor(const QString& createdAt, const QDateTime& now);
// The non-empty groups of the rows, in heading order; rows keep list order.
QList<std::pair<QString, QVariantList>> grouped(const QVariantList& rows, const QDateTime& now);

// "now", "5m", "3h", "2d", "1w", "4mo"; "" for a time that does not parse.
QString shortAge(const QString& time, const QDateTime& now);

// The tile's kind badge from its title: "drop", "join", "leave", "alert" or "" (none).
QString badgeKind(const QString& title);
// Whether the tile shows the "View" pill.
bool showsViewPill(const QString& title);

// The table a read mark or delete of the row goes to; a row not found goes to
// communities_notifier.
QString tableFor(const std::optional<QVariantMap>& row);

// "Korvantis + Communities" for "both"; the platform text, "communities" when missing.
QString platformLabel(const QVariant& platform);

} // namespace korvantis::inbox
