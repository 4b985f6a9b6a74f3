import QtQuick

// Makes the item it fills (a text, picture or card that answers taps) a control for people
// without a mouse: a Tab stop in reading order that Enter and Space press (KeyboardReach), with
// the kit's ring, and a button for screen readers. Set Accessible.name to what a tap does; a key
// press or a reader's press runs activated(), as a tap would.
Item {
    signal activated()

    anchors.fill: parent
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: activated()
}
