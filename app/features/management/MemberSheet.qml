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
        exit: MemberGlyphs.exit, makeAdmin: MemberGlyphs.shield, removeAdmin: MemberGlyphs.person,
        rename: MemberGlyphs.edit, mute: MemberGlyphs.mute, unmute: MemberGlyphs.unmute,
        kick: MemberGlyphs.kick
    })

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
            model: sheet.member.actions ?? []
            delegate: MemberActionTile {
                required property string modelData
                objectName: "memberAction_" + modelData
                Layout.fillWidth: true
                text: sheet._labels[modelData]
                iconPath: sheet._icons[modelData]
                tint: modelData === "exit" || modelData === "kick" ? Theme.alert : Theme.ink
                onClicked: {
                    const member = sheet.member;
                    sheet.close();
                    sheet.actionChosen(modelData, member);
                }
            }
        }
    }
}
