#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace korvantis {

// Window width from which the shell shows the resizable pane and tabs and pages open as tabs;
// below it the narrow pager. C++ rules and QML (LayoutMetrics.wideMinWidth) read this one value.
inline constexpr double WideLayoutMinWidth = 768;

class LayoutMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double wideMinWidth READ wideMinWidth CONSTANT)

public:
    using QObject::QObject;

    static double wideMinWidth() { return WideLayoutMinWidth; }

    // The pane of the wide shell (the left pane or the tab page) that holds the item `object`
    // was declared in, whatever visual parent it was given since (a popup moved to the
    // window's overlay); for an item shown in a popup, the pane of the popup's owner. Null
    // outside the two panes (a narrow window, a page over the shell).
    Q_INVOKABLE static QQuickItem* paneOf(QObject* object);
};

} // namespace korvantis
