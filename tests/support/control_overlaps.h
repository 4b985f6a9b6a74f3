#pragma once

#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace korvantis::test {

// Pairs of controls a person can use in the window right now (see usableControls) whose hit
// areas cover each other, one line each naming both; empty when none do.
//
// A control's hit area is the part of its box that shows: cut by the window and by every
// clipping item above it. A control inside another (a button on a tappable card) or wholly on
// a backdrop beneath it many times its size (a button over a page-wide tap area) is no fault:
// the person sees it on what it sits on and reaches the rest of that around it. A control in
// the content of a list that can still scroll on (not at its end) may pass under one floating
// outside the list: the person scrolls it out. Scroll lists to their end before asking.
QStringList overlappingControls(QQuickWindow* window);

// Whether content that scrolls may pass under a floating item.
enum class Passing {
    // Nothing may: the item stands over the page for good (a pill, a tab at the edge), and a
    // list's content at rest under it is as covered as any other control.
    Nothing,
    // A list's content may: the item comes and goes (a snack bar's message), and what it hides
    // of a list is seen once it goes.
    ContentScrollsBy,
};

// The controls a person can use in the window now (see usableControls) whose hit areas the
// shown part of `floating` (a pill, a handle, a snack bar's panel) covers, one line each; empty
// when it covers none. Its own controls, and a control it lies wholly on that is many times its
// size both ways (a page-wide tap area), are no fault.
QStringList controlsUnder(QQuickWindow* window, QQuickItem* floating, Passing passing);

// Waits until the controls a person can use rest: the same controls with the same shown boxes
// in three looks in a row, each after a painted frame or 100 ms without one. False when they
// still change at the deadline. Ask overlappingControls once after this: asked again and again
// while things move, one clean moment would pass a cover that comes and goes.
bool waitForControlsAtRest(QQuickWindow* window, int timeoutMs = 5000);

} // namespace korvantis::test
