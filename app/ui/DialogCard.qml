import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's dialog: a modal card centred in the window over a dimmed backdrop, at most
// `maxWidth` wide and 24 px from the window's sides. Escape or a tap outside closes it unless
// `closePolicy` says otherwise.
Popup {
    id: card

    property real maxWidth: 360
    property real radius: 20
    property color fill: Theme.panelBackground

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, (parent ? parent.width : maxWidth) - 48)
    modal: true
    dim: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: card.radius
        color: card.fill
    }
}
