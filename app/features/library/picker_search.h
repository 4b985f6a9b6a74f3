#pragma once

#include "utils/keyed_row_model.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The answer of the latest of a series of requests, as a model of items with a loading flag.
// Rows are keyed by position, as an answer may repeat an item; each row holds its item under
// "item". Roles: row, key and the fields a subclass or its owner compute from the row.
class PickerSearch : public QObject
{
    Q_OBJECT
    // Known to QML as a property's type; made and owned by the state that shows it.
    QML_ANONYMOUS
    Q_PROPERTY(korvantis::KeyedRowModel* results READ results CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    KeyedRowModel* results() { return &m_results; }
    bool loading() const { return m_loading; }
    // The item at `row`; empty outside the list.
    QVariantMap item(int row) const;
    QVariantList items() const;

    // Shows these items and drops a request still running.
    void setItems(const QVariantList& items);
    // Replaces the item at `row`; outside the list nothing happens.
    void setItem(int row, const QVariantMap& item);
    // Drops a request still running and empties the list.
    void clear();

    // The role computed as the text of the row's item under `key`.
    static KeyedRowModel::Field itemText(QByteArray role, QString key);
    static QString itemText(const QVariantMap& row, const QString& key);

Q_SIGNALS:
    void loadingChanged();

protected:
    explicit PickerSearch(QList<KeyedRowModel::Field> fields, QObject* parent = nullptr);

    // Numbers a new request, empties the list unless it is kept, and shows loading.
    quint64 begin(bool keepList = false);
    // Whether the request numbered `serial` is the latest: only its answer is shown.
    bool isLatest(quint64 serial) const { return serial == m_serial; }

private:
    void setLoading(bool loading);

    KeyedRowModel m_results;
    bool m_loading = false;
    quint64 m_serial = 0;
};

} // namespace korvantis
