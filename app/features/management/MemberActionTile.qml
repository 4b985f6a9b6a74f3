import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One action row of the member sheet: icon and label in one colour, the whole row tappable.
RowButton {
    id: action

    property string iconPath
    property color tint: Theme.ink

    Accessible.role: Accessible.Button
    Accessible.name: action.text
    padding: Ui.w(12)

    background: Rectangle {
        radius: 10
        color: action.down ? Theme.divider : "transparent"
    }

    contentItem: RowLayout {
        spacing: Ui.w(16)
        PathIcon {
            path: action.iconPath
            size: Ui.w(22)
            color: action.tint
        }
        Text {
            Layout.fillWidth: true
            text: action.text
            color: action.tint
            font.pixelSize: Ui.sp(15)
            font.weight: Font.Medium
        }
    }
}
