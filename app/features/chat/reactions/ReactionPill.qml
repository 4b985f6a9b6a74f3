import QtQuick
import QtQuick.Controls
import Korvantis

// One reaction pill: the emoji and its count in a capsule, tinted with the accent colour when
// the current user reacted with it.
AbstractButton {
    id: pill

    property string emoji
    property string label
    property bool mine: false

    readonly property color accent: Theme.link

    Accessible.role: Accessible.Button
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 26
    padding: 0

    background: Rectangle {
        radius: height / 2
        color: pill.mine ? Theme.reactionMine : Theme.reactionTheirs
        border.width: pill.mine ? 1.2 : 1.0
        border.color: pill.mine ? pill.accent : Theme.reactionPillBorder
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Text {
                visible: pill.emoji !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: pill.emoji
                font.pixelSize: 13
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.label
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: pill.mine ? pill.accent : Theme.paleGrey
            }
        }
    }
}
