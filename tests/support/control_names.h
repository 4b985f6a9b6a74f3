#pragma once

#include <QAccessibleInterface>
#include <QHash>
#include <QQuickWindow>
#include <QStringList>

namespace korvantis::test {

// The controls a person can use in the window right now that a screen reader could not name,
// one line each saying which item it is and what is missing. Empty when all are named.
//
// A control is a button (any AbstractButton), an editable text field, a slider, dial, spin box
// or combo box, or an item with an enabled MouseArea or TapHandler that answers a click or a
// press. It counts when it is shown, enabled, has room on screen and is not covered by an open
// modal popup (then only the open popups are looked at). A dialog's backdrop (a tap area left out
// of the readers' tree, Accessible.ignored, inside an item read as a dialog) is no control.
//
// What assistive technology reads is the control itself (a button, field or slider) or, for a
// tap area, the nearest item at or above it that carries Accessible properties. That item must
// have a control's role (button, link, list item, tab, field...) and a name that says something:
// with a letter, digit or pictograph, without markup and without a raw id. A button with no
// Accessible name is read by its text, as Qt Quick Controls do when accessibility is on.
// `controls`, when given, receives how many controls were looked at.
QStringList unnamedControls(QQuickWindow* window, int* controls = nullptr);

// The name assistive technology reads for the item, as above ("" when it is not exposed).
QString accessibleNameOf(QQuickItem* item);

// The controls, as above, a person can use in the window right now: tap areas are given as
// themselves, not as the item that names them.
QList<QQuickItem*> usableControls(QQuickWindow* window);

// The texts a person reads in the window right now that screen readers are not given, one line
// each. A shown Text with a letter or digit (not covered by an open modal popup, as above) must
// stand in the readers' tree, reached from the window, with a name, or lie inside an item of the
// tree that is a named control (or a control left out of it, covered whole by one read in its
// place) or whose name holds the text. A text left out on purpose
// (Accessible.ignored: it repeats what lies beside it) counts as read.
QStringList unreadTexts(QQuickWindow* window);

// The items the readers' tree holds below the window (reached from its interface), each with its
// interface.
QHash<QQuickItem*, QAccessibleInterface*> readerTree(QQuickWindow* window);

} // namespace korvantis::test
