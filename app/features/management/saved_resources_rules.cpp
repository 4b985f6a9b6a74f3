/*
 * Supplies the saved messages page with its tabs, the text shown for each row, and removal that
 * can be undone. A tab's key doubles as the message type that filtered compares with, except
 * "all", which passes the list through. takeById and putBack work as a pair on the caller's list,
 * with Removed carrying the row and its place between them.
 */
#include "features/management/saved_resources_rules.h"

#include "utils/row_values.h"

#include <QLocale>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::saved {

namespace {

constexpr qsizetype TextLimit = 200;

} // namespace

const QList<Tab>& tabs()
{
    static const QList<Tab> all{{u"all"_s, u"All"_s},      {u"text"_s, u"Text"_s},
                                {u"image"_s, u"Photos"_s}, {u"video"_s, u"Videos"_s},
                                {u"voice"_s, u"Voice"_s},  {u"gif"_s, u"GIFs"_s}};
    return all;
}

QString typeOf(const QVariantMap& row)
{
    const QVariant type = row.value(u"message_type"_s);
    return isMissing(type) ? u"text"_s : textValue(type);
}

QVariantList filtered(const QVariantList& items, const QString& key)
{
    if (key == "all"_L1)
        return items;
    QVariantList rows;
    for (const QVariant& item : items) {
        if (typeOf(item.toMap()) == key)
            rows.append(item);
    }
    return rows;
}

// Unknown types are drawn as text, yet filtered compares the raw type, so a row of type "file"
// appears under "all" but not under "text".
QString styleOf(const QString& type)
{
    if (type == "image"_L1 || type == "video"_L1 || type == "voice"_L1 || type == "gif"_L1)
        return type;
    return u"text"_s;
}

QString shownText(const QVariantMap& row)
{
    const QString text = textOf(row, u"message_text"_s).trimmed();
    // A text of 201 UTF-16 units is cut to 200 plus the ellipsis; one of exactly 200 stays whole.
    return text.size() > TextLimit ? text.left(TextLimit) + u"…"_s : text;
}

QString communityLabel(const QVariantMap& row)
{
    const QString name = textOf(row, u"community_name"_s);
    if (!name.isEmpty())
        return name;
    const QString slug = textOf(row, u"community_slug"_s);
    return slug.isEmpty() ? u"Community"_s : u"@"_s + slug;
}

QString savedTimeText(const QVariant& savedAt)
{
    const std::optional<QDateTime> time = timeOf(savedAt);
    if (!time)
        return {};
    // The C locale keeps month names and AM/PM in English whatever the system language.
    return QLocale::c().toString(time->toLocalTime(), u"MMM d, h:mm AP"_s);
}

QString emptyLine(const QString& key)
{
    return u"No "_s + (key == "all"_L1 ? u"saved messages"_s : key) + u" saved yet"_s;
}

QString idOf(const QVariantMap& row)
{
    return textOf(row, u"id"_s);
}

// Takes the first match only; the position is the index before removal, which putBack needs.
std::optional<Removed> takeById(QVariantList& items, const QString& id)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap row = items.at(i).toMap();
        if (idOf(row) == id) {
            items.removeAt(i);
            return Removed{row, i};
        }
    }
    return std::nullopt;
}

// The list may have shrunk meanwhile, so position 5 in a list of 3 inserts at the end, index 3.
void putBack(QVariantList& items, const Removed& removed)
{
    items.insert(std::clamp<qsizetype>(removed.position, 0, items.size()), removed.row);
}

} // namespace korvantis::saved
