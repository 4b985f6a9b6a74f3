import QtQuick

// Shows screen readers the item it fills (a text or picture that answers taps) as a button:
// set Accessible.name to what a tap does; a reader's press runs activated(), as a tap would.
Item {
    signal activated()

    anchors.fill: parent
    Accessible.role: Accessible.Button
    Accessible.onPressAction: activated()
}
