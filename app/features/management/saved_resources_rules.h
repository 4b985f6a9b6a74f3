#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// What the saved-messages page shows of the saved rows: the six tabs, a card's texts, and the
// bookkeeping of a removal that may be put back.
namespace korvantis::saved {

struct Tab
{
    QString key; // a message_type value, or "all"
    QString label;
};
// All, Text, Photos, Videos, Voice, GIFs, in that order.
const QList<Tab>& tabs();

// The row's message_type; "text" when it has none.
QString typeOf(const QVariantMap& row);
// The rows of the tab, in their order: every row for "all", else those whose type is the key.
QVariantList filtered(const QVariantList& items, const QString& key);

// The card's style: "image", "video", "voice" or "gif", and "text" for any other type.
QString styleOf(const QString& type);
// The trimmed text, cut after 200 characters with "…".
QString shownText(const QVariantMap& row);
// The community's name, else "@" and its handle, else "Community".
QString communityLabel(const QVariantMap& row);
// saved_at in local time as "MMM d, h:mm a"; "" when missing or unreadable.
QString savedTimeText(const QVariant& savedAt);
// The empty tab's first line, by the tab's key.
QString emptyLine(const QString& key);

// The row's id as text ("" when missing).
QString idOf(const QVariantMap& row);

// A row taken out of the list and where it was.
struct Removed
{
    QVariantMap row;
    qsizetype position = 0;
};
// Takes the first row with this id out of `items`; none when there is no such row.
std::optional<Removed> takeById(QVariantList& items, const QString& id);
// Puts a taken row back at its old position, or at the end when the list has since become
// shorter than that.
void putBack(QVariantList& items, const Removed& removed);

} // namespace korvantis::saved
