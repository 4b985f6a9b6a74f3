import QtQuick
import Korvantis

// The ring drawn over the item the keyboard's focus is on after Tab, never after a click.
// KeyboardReach puts one in each window and places it over `target`, sized to fill it and
// rounded as its body. Two bands, the accent outside and the page's colour inside, so that it
// shows on every fill: on a button filled with the accent the inner band does.
Rectangle {
    id: ring

    objectName: "focusRing"
    // The item ringed.
    property Item target: null
    visible: false
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    z: 1000

    Rectangle {
        anchors.fill: parent
        anchors.margins: ring.border.width
        radius: Math.max(0, ring.radius - ring.border.width)
        color: "transparent"
        border.width: 2
        border.color: Theme.pageBackground
    }
}
