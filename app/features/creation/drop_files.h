#pragma once

#include "utils/keyed_row_model.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The files picked for a drop, in picking order, each with its own optional title. Rows: id,
// path, filename, url (to show a picture), kind ("image", "video", "document"), iconName, title,
// uploadFailed.
class DropFilesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(korvantis::KeyedRowModel* files READ files CONSTANT)
    // While the drop is published no file can be removed.
    Q_PROPERTY(bool dropping MEMBER m_dropping NOTIFY droppingChanged)

public:
    explicit DropFilesState(QObject* parent = nullptr);

    KeyedRowModel* files() { return &m_files; }

    // The picker's answer (local paths or file URLs, in its order): keeps what the limits allow,
    // emits refused() once per file over them, appends the kept ones in one step.
    Q_INVOKABLE void addPicked(const QVariantList& picked);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void setTitle(int index, const QString& title);
    Q_INVOKABLE void setUploadFailed(int index, bool failed);
    // The picked files as plain maps of path, filename and title, in order.
    Q_INVOKABLE QVariantList pickedFiles() const;

Q_SIGNALS:
    void droppingChanged();
    void refused(const QString& message);
    void pickedFilesChanged();

private:
    void updateRow(int index, const QString& field, const QVariant& value);

    KeyedRowModel m_files;
    bool m_dropping = false;
    quint64 m_nextId = 0;
};

} // namespace korvantis
