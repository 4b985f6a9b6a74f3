import QtQuick
import Korvantis

// The ring drawn over the item the keyboard's focus is on after Tab, never after a click.
// KeyboardReach puts one in each window and moves it from item to item, sized to fill it and
// rounded as its body.
Rectangle {
    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: 1
    visible: false
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    z: 1000
}
