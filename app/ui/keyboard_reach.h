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
// - the item that Tab moves focus to shows the kit's focus ring (FocusRing.qml) until focus
//   leaves it, and again when focus comes back to it from a popup; focus that comes by a click
//   shows none;
// - that item is scrolled into view in the lists and pages around it;
// - Escape that nothing took (no sheet, no field) leaves the page on top through its own "Back"
//   control, so a page that asks before leaving still asks.
class KeyboardReach : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Scrolls each Flickable above `item`, innermost first, so that the item shows in it.
    static void showInFlickables(QQuickItem* item);

    // The enabled, shown "Back" control of the page that holds the keys of `window` (or of its
    // route stack's top page), pressed; whether there was one. Not while a popup has the keys.
    static bool pressBack(QQuickWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRing(QQuickItem* item);

    // The ring now shown, and the item it is on.
    QPointer<QQuickItem> m_ring;
    QPointer<QQuickItem> m_ringed;
    // The items that had the ring when the keys went elsewhere, not by Tab or a click (a popup
    // opened or closed, the window was left), the latest last: each shows the ring again when
    // the keys come back to it (a sheet opened again returns them to its row). A click forgets
    // them.
    QList<QPointer<QQuickItem>> m_away;
};

} // namespace korvantis
