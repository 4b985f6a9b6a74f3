#include "features/library/picker_search.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QVariantMap rowOf(qsizetype index, const QVariant& item)
{
    return {{u"id"_s, QString::number(index)}, {u"item"_s, item}};
}

} // namespace

PickerSearch::PickerSearch(QList<KeyedRowModel::Field> fields, QObject* parent)
    : QObject(parent), m_results(std::move(fields))
{
}

QVariantMap PickerSearch::item(int row) const
{
    return m_results.get(row).value(u"item"_s).toMap();
}

QVariantList PickerSearch::items() const
{
    QVariantList items;
    for (int row = 0; row < m_results.count(); ++row)
        items.append(item(row));
    return items;
}

void PickerSearch::setItems(const QVariantList& items)
{
    ++m_serial;
    QVariantList rows;
    for (qsizetype i = 0; i < items.size(); ++i)
        rows.append(rowOf(i, items.at(i)));
    m_results.setRows(rows);
    setLoading(false);
}

void PickerSearch::setItem(int row, const QVariantMap& item)
{
    if (row >= 0 && row < m_results.count())
        m_results.updateKeyedRow(QString::number(row), rowOf(row, item));
}

void PickerSearch::clear()
{
    setItems({});
}

KeyedRowModel::Field PickerSearch::itemText(QByteArray role, QString key)
{
    return {std::move(role), [key](const QVariantMap& row) { return itemText(row, key); }};
}

QString PickerSearch::itemText(const QVariantMap& row, const QString& key)
{
    return row.value(u"item"_s).toMap().value(key).toString();
}

quint64 PickerSearch::begin(bool keepList)
{
    if (!keepList)
        m_results.setRows({});
    setLoading(true);
    return ++m_serial;
}

void PickerSearch::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace korvantis
