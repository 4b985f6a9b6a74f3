/*
 * Keeps a flat list of keyed rows for Qt views and changes it by the smallest steps it finds
 * instead of resetting it. setRows gives each incoming row a unique key, removes items whose key
 * is gone, then moves, inserts or updates until the order matches. Each item caches the values
 * computed from its row, in the order of m_fields; data() only reads that cache, so recompute must
 * be called when a field's result changes for reasons outside the row.
 */
#include "community_list_model.h"

#include "home/home_rules.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The id text of each row, made unique: a row without an id, or a repeated id, gets a suffix
// that no id text has (a control character), counted in list order.
QStringList keysOf(const QVariantList& rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (const QVariant& row : rows) {
        const QString id = home::text(row.toMap().value(u"id"_s));
        // The count starts at 0 for a new id. Ids a, "", a, "" give the keys a, \x01 0, a\x01 1
        // and \x01 1 (written without the spaces), so even the first row without an id has a
        // suffix.
        const int occurrence = seen[id]++;
        keys.append(id.isEmpty() || occurrence > 0
                        ? id + QChar(u'\x01') + QString::number(occurrence)
                        : id);
    }
    return keys;
}

} // namespace

KeyedRowModel::KeyedRowModel(QList<Field> fields, QObject* parent)
    : QAbstractListModel(parent), m_fields(std::move(fields))
{
}

int KeyedRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant KeyedRowModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items[size_t(index.row())];
    if (role == RowRole)
        return item.row;
    if (role == KeyRole)
        return item.key;
    // Field roles are consecutive from FirstFieldRole in m_fields order, matching roleNames; an
    // unknown role gives an invalid QVariant.
    const int field = role - FirstFieldRole;
    if (field >= 0 && field < item.values.size())
        return item.values.at(field);
    return {};
}

QHash<int, QByteArray> KeyedRowModel::roleNames() const
{
    QHash<int, QByteArray> names{{RowRole, "row"}, {KeyRole, "key"}};
    for (int i = 0; i < m_fields.size(); ++i)
        names.insert(FirstFieldRole + i, m_fields.at(i).name);
    return names;
}

QVariantList KeyedRowModel::rows() const
{
    QVariantList rows;
    rows.reserve(qsizetype(m_items.size()));
    for (const Item& item : m_items)
        rows.append(item.row);
    return rows;
}

QStringList KeyedRowModel::keys() const
{
    QStringList keys;
    for (const Item& item : m_items)
        keys.append(item.key);
    return keys;
}

QVariantMap KeyedRowModel::get(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_items[size_t(index)].row;
}

KeyedRowModel::Item KeyedRowModel::makeItem(const QString& key, const QVariantMap& row) const
{
    Item item{key, row, {}};
    item.values.reserve(m_fields.size());
    for (const Field& field : m_fields)
        item.values.append(field.compute(row));
    return item;
}

void KeyedRowModel::update(int index, Item item)
{
    Item& current = m_items[size_t(index)];
    // Values are compared as well as the row, because recompute can change them while the row
    // stays the same. Keys are not compared: callers pass an item with the key already at this
    // index.
    if (current.row == item.row && current.values == item.values)
        return;
    current = std::move(item);
    const QModelIndex at = this->index(index);
    Q_EMIT dataChanged(at, at);
}

void KeyedRowModel::setRows(const QVariantList& rows)
{
    const QStringList target = keysOf(rows);
    // Taken before any change, so that countChanged reports only the net effect.
    const int before = count();
    const QSet<QString> wanted(target.cbegin(), target.cend());

    // Rows that go, from the back so that the indexes ahead stay valid.
    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(m_items[size_t(i)].key))
            continue;
        beginRemoveRows({}, i, i);
        m_items.erase(m_items.begin() + i);
        endRemoveRows();
    }

    // Walk the target order: a row in place is updated, a row further down moves up, a new
    // row is inserted.
    for (int i = 0; i < target.size(); ++i) {
        const QString& key = target.at(i);
        Item item = makeItem(key, rows.at(i).toMap());
        if (i < count() && m_items[size_t(i)].key == key) {
            update(i, std::move(item));
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < count(); ++j) {
            if (m_items[size_t(j)].key == key) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // The source always lies below i, which makes i a valid destination for beginMoveRows
            // and means the erase does not shift position i.
            beginMoveRows({}, from, from, {}, i);
            Item moving = std::move(m_items[size_t(from)]);
            m_items.erase(m_items.begin() + from);
            m_items.insert(m_items.begin() + i, std::move(moving));
            endMoveRows();
            // Updating after endMoveRows keeps dataChanged out of the move, when views hold no
            // settled indexes.
            update(i, std::move(item));
        } else {
            beginInsertRows({}, i, i);
            m_items.insert(m_items.begin() + i, std::move(item));
            endInsertRows();
        }
    }

    if (count() != before)
        Q_EMIT countChanged();
}

void KeyedRowModel::recompute()
{
    // Rows and keys stay as they are, and update signals only the items whose values really
    // changed.
    for (int i = 0; i < count(); ++i)
        update(i, makeItem(m_items[size_t(i)].key, m_items[size_t(i)].row));
}

} // namespace korvantis
