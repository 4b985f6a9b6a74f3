import QtQuick
import QtQuick.Controls
import Korvantis

// The profile pages' rounded action button: the accent fill for the main action, the neutral
// surface otherwise. The accessible name defaults to the label; set it when the label alone does
// not say whom the action is for.
Button {
    id: button

    property bool filled: false
    property real radius: 12
    property real fontSize: 14

    Accessible.role: Accessible.Button
    Accessible.name: text
    hoverEnabled: true
    padding: 8
    leftPadding: 16
    rightPadding: 16

    contentItem: Text {
        text: button.text
        color: button.filled ? Theme.accentLabel : Theme.textOnBackground
        font.bold: true
        font.pixelSize: button.fontSize
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: button.radius
        color: button.filled ? Theme.accent : Theme.profileSurface
        opacity: button.enabled ? 1 : 0.5
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.withAlpha(Theme.textOnBackground, button.down ? 0.12 : 0.06)
            visible: button.down || button.hovered
        }
    }
}
