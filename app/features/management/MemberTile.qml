import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One member of the list: picture, username (never the nickname), partner mark, "You", the role
// chip and a dots mark. A tap opens the member sheet.
RowButton {
    id: tile

    required property string key
    required property string name
    required property string avatarUrl
    required property string initial
    required property string roleLabel
    required property string roleIcon
    required property bool isPartner
    required property bool isYou

    signal chosen(string key)

    objectName: "memberTile"
    padding: Ui.w(8)
    Accessible.role: Accessible.Button
    Accessible.name: tile.name + (tile.isYou ? ", you" : "") + ", " + tile.roleLabel
    onClicked: tile.chosen(tile.key)

    background: Rectangle {
        radius: 12
        color: tile.down ? Theme.divider : "transparent"
    }

    contentItem: RowLayout {
        spacing: Ui.w(10)

        Avatar {
            source: tile.avatarUrl
            letter: tile.initial
            size: Ui.w(36)
        }
        Text {
            Layout.fillWidth: true
            // Whole pixels and one more: the layout rounds a fractional width down, and it snaps
            // both ends of the name to the pixel grid, which can take another pixel off.
            Layout.maximumWidth: Math.ceil(implicitWidth) + 1
            text: tile.name
            elide: Text.ElideRight
            color: Theme.ink
            font.pixelSize: Ui.sp(15)
            font.weight: Font.DemiBold
        }
        PathIcon {
            visible: tile.isPartner
            path: Icons.verified_member
            size: Ui.w(16)
            color: Theme.accent
        }
        Pill {
            visible: tile.isYou
            text: "You"
        }
        Item { Layout.fillWidth: true }
        Pill {
            objectName: "memberRole"
            text: tile.roleLabel
            iconPath: tile.roleIcon === "star" ? Icons.star_member
                      : tile.roleIcon === "shield" ? Icons.shield_small : Icons.person_member
        }
        PathIcon {
            path: Icons.dots
            size: Ui.w(18)
            color: Theme.inkMuted
        }
    }

    component Pill: Rectangle {
        id: pill
        property string text
        property string iconPath
        implicitWidth: pillRow.implicitWidth + Ui.w(12)
        implicitHeight: pillRow.implicitHeight + Ui.w(5)
        radius: height / 2
        color: Theme.divider
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: Ui.w(4)
            PathIcon {
                visible: pill.iconPath !== ""
                anchors.verticalCenter: parent.verticalCenter
                path: pill.iconPath
                size: Ui.w(13)
                color: Theme.inkMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                color: Theme.inkMuted
                font.pixelSize: Ui.sp(11)
                font.weight: Font.DemiBold
            }
        }
    }
}
