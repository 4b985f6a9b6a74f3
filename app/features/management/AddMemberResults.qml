import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The add sheet's results: one card per profile; a tap asks to add that person.
ListView {
    id: list

    signal addRequested(string userId, string name)

    objectName: "addMembersResults"
    clip: true
    spacing: 8
    Accessible.role: Accessible.List
    Accessible.name: "Search results"

    delegate: RowButton {
        id: result
        required property string userId
        required property string name
        required property string avatarUrl
        required property string initial
        objectName: "addMemberResult"
        width: ListView.view.width
        Accessible.role: Accessible.Button
        Accessible.name: "Add " + result.name
        onClicked: () => list.addRequested(result.userId, result.name)
        background: Rectangle {
            radius: 12
            color: result.down ? Theme.divider : Theme.panelField
        }
        contentItem: RowLayout {
            spacing: Ui.w(10)
            Avatar {
                source: result.avatarUrl
                letter: result.initial
                size: Ui.w(40)
            }
            Text {
                Layout.fillWidth: true
                text: result.name
                elide: Text.ElideRight
                color: Theme.ink
            }
            PathIcon {
                path: Icons.add
                size: Ui.w(20)
                color: Theme.secondary
            }
        }
    }
}
