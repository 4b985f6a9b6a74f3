import QtQuick
import QtQuick.Controls

// The floating panel of the chat's sheets: 10 px from the window's sides and bottom, rounded
// 30 px, a drag handle on top and the content under it, at most `heightFactor` of the window
// tall. Tapping outside or Escape closes it.
Popup {
    id: frame

    property bool isLight: true
    property real heightFactor: 0.78
    default property alias content: body.data
    // The content's own height (set by the user); the panel grows up to its limit.
    property real bodyHeight: 0

    readonly property real _windowHeight: parent ? parent.height : 640

    parent: Overlay.overlay
    modal: true
    dim: false
    padding: 0
    x: 10
    width: parent ? parent.width - 20 : 360
    height: Math.min(_windowHeight * heightFactor, bodyHeight + 26)
    y: _windowHeight - height - 10
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 30
        color: frame.isLight ? "white" : "#12151c"
        border.width: 1
        border.color: frame.isLight ? "#e5e7eb" : "#232833"
    }

    contentItem: Item {
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 42
            height: 4
            radius: 2
            color: frame.isLight ? "#c5cad3" : "#3a404c"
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
