#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace korvantis {

// A list of backend rows keyed by their "id". setRows() turns the current list into the new one
// with removes, moves, inserts and dataChanged naming the roles that changed (never a reset), so
// that a delegate, and the view state it holds, follows its row when the list re-orders. The diff
// keeps the longest run of rows already in order in place and moves only the others, in time
// linear in the list (plus a log factor) and in the rows that move.
//
// Roles: "row" (the whole map), "key" (the id text that identifies the row) and one role per
// field given to the constructor, computed from the row.
class KeyedRowModel : public QAbstractListModel
{
    Q_OBJECT
    // Known to QML as a property's type, so that "count" is checked where the model is used.
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Compute = std::function<QVariant(const QVariantMap& row)>;
    struct Field
    {
        QByteArray name;
        Compute compute;
    };

    enum Role { RowRole = Qt::UserRole + 1, KeyRole, FirstFieldRole };

    explicit KeyedRowModel(QList<Field> fields = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    QVariantList rows() const;
    QStringList keys() const;
    // The row at `index`, an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int index) const;

    void setRows(const QVariantList& rows);
    // The computed fields read state beyond the row: recompute them and report what changed.
    void recompute();

    // One row at a time, by its key (the row's id text); each reports only its own change.
    // The row with this key, -1 for none.
    int indexOf(const QString& key) const;
    // The value of a role at `index` (invalid outside the list or for an unknown role).
    QVariant value(int index, const QByteArray& role) const;
    // Replaces the row with this key, recomputing its fields; false when there is none.
    bool updateKeyedRow(const QString& key, const QVariantMap& row);
    // Puts a row in at `index` (clamped to the list); its key is its id text.
    void insertKeyedRow(int index, const QVariantMap& row);
    // Takes the row with this key out; false when there is none.
    bool removeKeyedRow(const QString& key);

Q_SIGNALS:
    void countChanged();

private:
    struct Item
    {
        QString key;
        QVariantMap row;
        QVariantList values; // the computed fields, in field order
    };

    Item makeItem(const QString& key, const QVariantMap& row) const;
    void update(int index, Item item);
    void removeRowsNotIn(const QHash<QString, int>& wanted);

    QList<Field> m_fields;
    std::vector<Item> m_items;
};

} // namespace korvantis
