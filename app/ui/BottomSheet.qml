import QtQuick
import QtQuick.Controls
import Korvantis

// The bottom sheet: a floating panel 10 px from the window's sides and bottom, rounded
// 30 px, a drag handle on top and the content under it, at most `heightFactor` of the window
// tall. Tapping outside or Escape closes it.
Popup {
    id: frame

    property real heightFactor: 0.78
    default property alias content: body.data
    // The content's own height (set by the user); the panel grows up to its limit.
    property real bodyHeight: 0

    readonly property real _windowHeight: parent ? parent.height : 640

    parent: Overlay.overlay
    modal: true
    // Keys go to the newest sheet, so Escape closes the one on top.
    focus: true
    dim: false
    padding: 0
    x: 10
    width: parent ? parent.width - 20 : 360
    height: Math.min(_windowHeight * heightFactor, bodyHeight + 26)
    y: _windowHeight - height - 10
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 30
        color: Theme.sheetBackground
        border.width: 1
        border.color: Theme.sheetBorder
    }

    contentItem: Item {
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 42
            height: 4
            radius: 2
            color: Theme.sheetHandle
        }
        Item {
            id: body
            anchors.top: handle.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
