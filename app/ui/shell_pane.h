#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace korvantis {

// Marks an item as a pane of the wide shell (the left pane, the tab page): the shell sets
// `ShellPane.isPane` on each. Sheets, dialogs, drawers and snack bars declared inside a pane
// show over that pane rather than the whole window (LayoutMetrics.paneOf finds it), and a snack
// bar keeps clear of the bar along the pane's foot (`ShellPane.footHeight`).
class ShellPane : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ShellPane is set on an item of the shell as an attached property.")
    QML_ATTACHED(korvantis::ShellPane)

    Q_PROPERTY(bool isPane READ isPane WRITE setIsPane NOTIFY isPaneChanged)
    // The room along the pane's foot that a message shown over it keeps clear of; 0 for none.
    Q_PROPERTY(double footHeight READ footHeight WRITE setFootHeight NOTIFY footHeightChanged)

public:
    using QObject::QObject;

    static ShellPane* qmlAttachedProperties(QObject* object);
    // The marking of `item` when the shell made it a pane, else null.
    static ShellPane* of(QQuickItem* item);

    bool isPane() const { return m_isPane; }
    void setIsPane(bool isPane);
    double footHeight() const { return m_footHeight; }
    void setFootHeight(double footHeight);

Q_SIGNALS:
    void isPaneChanged();
    void footHeightChanged();

private:
    bool m_isPane = false;
    double m_footHeight = 0;
};

} // namespace korvantis
