#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace korvantis {

// Names for screen readers that the kit works out from what a panel shows.
class AccessibleNames : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The heading of the panel under `root`: its shown text in the largest type (the first in
    // the item tree on a tie), markup taken out. Texts of buttons and fields, and texts with no
    // letter or digit, do not count; "" when nothing is left.
    Q_INVOKABLE static QString headingOf(QQuickItem* root);
};

} // namespace korvantis
