#pragma once

#include <QObject>
#include <QRectF>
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

    // The pane of the shell (an item it marked with ShellPane.isPane: the home pane or the tab
    // page) that holds the item `object` was declared in, whatever visual parent it was given since
    // (a popup moved to the window's overlay); null outside the two panes (a narrow window, a page
    // over the shell).
    Q_INVOKABLE static QQuickItem* paneOf(QObject* object);
    // As paneOf, and for an item shown in a popup (a sheet, a drawer) the pane of the popup's
    // owner: the pane a window-wide dialog of it should cover. Popups laid out in their
    // parent's coordinates (snack bars, sheets placed by their owner) keep to paneOf.
    static QQuickItem* paneUnder(QObject* object);

    // The box, in `item`'s coordinates, of the control a person used last: the item that took
    // the last pointer press to its release, or the focused item at the last Space or Enter.
    // Empty once that control is gone or hidden, or when it is in another window. A message
    // that may answer it (a snack bar) keeps clear of it.
    Q_INVOKABLE static QRectF lastUsedBox(QQuickItem* item);
    // Starts following the controls used; once, after the application object exists.
    static void followUsedControls();
};

} // namespace korvantis
