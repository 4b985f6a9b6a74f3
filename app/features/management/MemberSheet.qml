import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The sheet of one member, as the member was when it opened: picture, name ("(You)" on the
// viewer's own row), role and the actions the viewer may take. Choosing one closes the sheet.
BottomSheet {
    id: sheet

    // The state's sheetFor(): displayName, avatarUrl, initial, roleLabel, isSelf, actions.
    property var member: ({})

    signal actionChosen(string action, var member)

    readonly property var _labels: ({
        exit: "Exit community", makeAdmin: "Make group admin", removeAdmin: "Remove admin",
        rename: "Rename member", mute: "Mute member", unmute: "Unmute member", kick: "Kick member"
    })
    readonly property var _icons: ({
        exit: Icons.exit, makeAdmin: Icons.shield_small, removeAdmin: Icons.person_member,
        rename: Icons.edit_member, mute: Icons.mute, unmute: Icons.unmute,
        kick: Icons.kick
    })

    function _choose(action) {
        const member = sheet.member;
        sheet.close();
        sheet.actionChosen(action, member);
    }

    function openFor(member) {
        sheet.member = member;
        open();
    }

    objectName: "memberSheet"
    heightFactor: 0.9
    bodyHeight: column.implicitHeight + Ui.w(16)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.w(6)

        Avatar {
            Layout.alignment: Qt.AlignHCenter
            source: sheet.member.avatarUrl ?? ""
            letter: sheet.member.initial ?? "U"
            size: Ui.w(64)
        }
        Text {
            objectName: "memberSheetName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: (sheet.member.displayName ?? "") + (sheet.member.isSelf ? " (You)" : "")
            elide: Text.ElideRight
            color: Theme.ink
            font.pixelSize: Ui.sp(17)
            font.weight: Font.Bold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: sheet.member.roleLabel ?? ""
            color: Theme.inkMuted
            font.pixelSize: Ui.sp(12)
        }
        Repeater {
            model: (sheet.member.actions ?? []).map(key => ({
                key: key, label: sheet._labels[key], icon: sheet._icons[key],
                warning: key === "exit" || key === "kick"
            }))
            delegate: MemberActionTile {
                required property var modelData
                readonly property string actionKey: modelData.key
                objectName: "memberAction_" + modelData.key
                Layout.fillWidth: true
                text: modelData.label
                iconPath: modelData.icon
                tint: modelData.warning ? Theme.alert : Theme.ink
            }
            onItemAdded: (index, item) => item.clicked.connect(() => sheet._choose(item.actionKey))
        }
    }
}
