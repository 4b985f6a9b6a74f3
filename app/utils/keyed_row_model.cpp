#include "keyed_row_model.h"

#include "features/home/home_rules.h"

#include <QHash>
#include <algorithm>
#include <numeric>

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
        const int occurrence = seen[id]++;
        keys.append(id.isEmpty() || occurrence > 0
                        ? id + QChar(u'\x01') + QString::number(occurrence)
                        : id);
    }
    return keys;
}

// Marks the rows of a longest run that is already in increasing target order (patience sorting,
// O(n log n)): those rows stay where they are and every other row moves.
std::vector<bool> inOrderRun(const std::vector<int>& order)
{
    std::vector<int> tails; // row index ending the best run of each length
    std::vector<int> previous(order.size(), -1);
    for (int k = 0; k < int(order.size()); ++k) {
        const auto slot =
            std::lower_bound(tails.begin(), tails.end(), order[size_t(k)],
                             [&](int row, int value) { return order[size_t(row)] < value; });
        if (slot != tails.begin())
            previous[size_t(k)] = *(slot - 1);
        if (slot == tails.end())
            tails.push_back(k);
        else
            *slot = k;
    }
    std::vector<bool> stays(order.size(), false);
    for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = previous[size_t(k)])
        stays[size_t(k)] = true;
    return stays;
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
    QList<int> roles;
    if (current.row != item.row)
        roles.append(RowRole);
    for (int i = 0; i < item.values.size(); ++i) {
        if (current.values.value(i) != item.values.at(i))
            roles.append(FirstFieldRole + i);
    }
    current = std::move(item);
    if (roles.isEmpty())
        return;
    const QModelIndex at = this->index(index);
    Q_EMIT dataChanged(at, at, roles);
}

void KeyedRowModel::removeRowsNotIn(const QHash<QString, int>& wanted)
{
    // From the back, a run of unwanted rows at a time, so that the indexes ahead stay valid.
    for (int last = count() - 1; last >= 0; --last) {
        if (wanted.contains(m_items[size_t(last)].key))
            continue;
        int first = last;
        while (first > 0 && !wanted.contains(m_items[size_t(first - 1)].key))
            --first;
        beginRemoveRows({}, first, last);
        m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
        endRemoveRows();
        last = first;
    }
}

void KeyedRowModel::setRows(const QVariantList& rows)
{
    const QStringList target = keysOf(rows);
    const int before = count();
    QHash<QString, int> targetIndex;
    targetIndex.reserve(target.size());
    for (int i = 0; i < target.size(); ++i)
        targetIndex.insert(target.at(i), i);

    removeRowsNotIn(targetIndex);

    // What is left is a subset of the target in some order. `order` holds each row's target
    // index, `position` each target index's row (-1 for a new row); both follow every change.
    std::vector<int> order(m_items.size());
    std::vector<int> position(size_t(target.size()), -1);
    for (size_t k = 0; k < m_items.size(); ++k) {
        order[k] = targetIndex.value(m_items[k].key);
        position[size_t(order[k])] = int(k);
    }
    const auto reindex = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            position[size_t(order[size_t(k)])] = k;
    };
    std::vector<bool> stays(size_t(target.size()), false); // by target index
    const std::vector<bool> run = inOrderRun(order);
    for (size_t k = 0; k < order.size(); ++k)
        stays[size_t(order[k])] = run[k];

    // Walk the target order. Invariant: the rows placed so far are in target order, with only
    // rows still to be placed between them; `placed` is the row index of the last one.
    int placed = -1;
    for (int i = 0; i < target.size();) {
        const int at = position[size_t(i)];
        if (at < 0) {
            // A run of new rows goes in right after the last placed one.
            int end = i;
            while (end < target.size() && position[size_t(end)] < 0)
                ++end;
            const int first = placed + 1;
            beginInsertRows({}, first, first + (end - i) - 1);
            std::vector<Item> fresh;
            fresh.reserve(size_t(end - i));
            for (int j = i; j < end; ++j)
                fresh.push_back(makeItem(target.at(j), rows.at(j).toMap()));
            m_items.insert(m_items.begin() + first, std::make_move_iterator(fresh.begin()),
                           std::make_move_iterator(fresh.end()));
            std::vector<int> indexes(size_t(end - i));
            std::iota(indexes.begin(), indexes.end(), i);
            order.insert(order.begin() + first, indexes.begin(), indexes.end());
            reindex(first, count() - 1);
            endInsertRows();
            placed = first + (end - i) - 1;
            i = end;
            continue;
        }
        if (stays[size_t(i)] || at == placed + 1) {
            Q_ASSERT(at > placed);
            placed = at;
        } else {
            // beginMoveRows takes the destination before the move; the row lands right after the
            // last placed one, which itself moves back one row when the row came from before it.
            const int landing = at > placed ? placed + 1 : placed;
            beginMoveRows({}, at, at, {}, placed + 1);
            Item moving = std::move(m_items[size_t(at)]);
            m_items.erase(m_items.begin() + at);
            m_items.insert(m_items.begin() + landing, std::move(moving));
            order.erase(order.begin() + at);
            order.insert(order.begin() + landing, i);
            reindex(std::min(at, landing), std::max(at, landing));
            endMoveRows();
            placed = landing;
        }
        update(placed, makeItem(target.at(i), rows.at(i).toMap()));
        ++i;
    }

    if (count() != before)
        Q_EMIT countChanged();
}

void KeyedRowModel::recompute()
{
    for (int i = 0; i < count(); ++i)
        update(i, makeItem(m_items[size_t(i)].key, m_items[size_t(i)].row));
}

int KeyedRowModel::indexOf(const QString& key) const
{
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&key](const Item& item) { return item.key == key; });
    return found == m_items.cend() ? -1 : int(found - m_items.cbegin());
}

QVariant KeyedRowModel::value(int index, const QByteArray& role) const
{
    return data(this->index(index), roleNames().key(role, -1));
}

bool KeyedRowModel::updateKeyedRow(const QString& key, const QVariantMap& row)
{
    const int at = indexOf(key);
    if (at < 0)
        return false;
    update(at, makeItem(key, row));
    return true;
}

void KeyedRowModel::insertKeyedRow(int index, const QVariantMap& row)
{
    const QString id = home::text(row.value(u"id"_s));
    QString key = id;
    // As in setRows: a missing or repeated id gets a suffix no id text has.
    for (int occurrence = id.isEmpty() ? 0 : 1; key.isEmpty() || indexOf(key) >= 0; ++occurrence)
        key = id + QChar(u'\x01') + QString::number(occurrence);
    const int at = std::clamp(index, 0, count());
    beginInsertRows({}, at, at);
    m_items.insert(m_items.begin() + at, makeItem(key, row));
    endInsertRows();
    Q_EMIT countChanged();
}

bool KeyedRowModel::removeKeyedRow(const QString& key)
{
    const int at = indexOf(key);
    if (at < 0)
        return false;
    beginRemoveRows({}, at, at);
    m_items.erase(m_items.begin() + at);
    endRemoveRows();
    Q_EMIT countChanged();
    return true;
}

} // namespace korvantis
