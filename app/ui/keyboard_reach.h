#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

namespace korvantis {

// What a person without a mouse needs from every control, whatever screen made it, watched on
// the application's events:
// - Return and Enter press the focused button as Space does (stock buttons take Space only);
//   a control drawn as an item (a Tab stop read as a button, tab, choice or link) is pressed by
//   Return, Enter and Space as a screen reader presses it;
// - the item that Tab moves focus to shows the kit's focus ring (FocusRing.qml) until focus
//   leaves it, and again when focus comes back to it from a popup; focus that comes by a click
//   shows none;
// - that item is scrolled into view in the lists and pages around it;
// - Tab and Shift+Tab skip what is out of sight (a page of a pager beside the one shown, a step
//   of a flow outside its clip) and leave text boxes of several lines;
// - Escape that nothing took (no sheet, no field) leaves the page on top through its own "Back"
//   (or "Close") control, so a page that asks before leaving still asks.
class KeyboardReach : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Scrolls each Flickable above `item`, innermost first, so that the item shows in it.
    static void showInFlickables(QQuickItem* item);

    // The enabled, shown "Back" (else "Close") control of the page that holds the keys of
    // `window` (or of its route stack's top page, or of the popup holding them), pressed;
    // whether there was one.
    static bool pressBack(QQuickWindow* window);

    // Whether `item` shows in the window: not hidden, transparent or clipped away (a list it lies
    // in can scroll it into view).
    static bool inSight(QQuickItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRing(QQuickItem* item);
    // Puts the ring over the item it is on, where that item is now.
    void placeRing();
    // The stop after (or before) `from` that is in sight, null for none.
    static QQuickItem* nextInSight(QQuickItem* from, bool forward);
    // Moves the keys on from `focused` where Qt's own move would not do; whether it did.
    static bool moveByTab(QQuickItem* focused, bool forward);

    // The ring now shown, and the item it is on.
    QPointer<QQuickItem> m_ring;
    QPointer<QQuickItem> m_ringed;
    QMetaObject::Connection m_follow;
    // The items that had the ring when the keys went elsewhere, not by Tab or a click (a popup
    // opened or closed, the window was left), the latest last: each shows the ring again when
    // the keys come back to it (a sheet opened again returns them to its row). A click forgets
    // them.
    QList<QPointer<QQuickItem>> m_away;
};

} // namespace korvantis
