import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Rename <username>": the member's nickname. The sheet closes once the nickname is stored; a
// failed save leaves it open with the typed text and says why.
BottomSheet {
    id: sheet

    property string userId
    property string username

    // Why the last save was refused; empty while none was.
    property string refusal

    signal saveRequested(string userId, string nickname)

    function refused(reason: string) {
        refusal = reason;
    }

    function openFor(member) {
        userId = member.memberId;
        username = member.username;
        field.text = member.nickname ?? "";
        refusal = "";
        open();
        field.forceActiveFocus();
    }

    objectName: "renameMemberSheet"
    bodyHeight: column.implicitHeight + Ui.w(16)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.w(10)

        ReadingText {
            text: "Rename " + sheet.username
            color: Theme.ink
            font.pixelSize: Ui.sp(16)
            font.weight: Font.Bold
        }
        TextField {
            id: field
            objectName: "nicknameField"
            Layout.fillWidth: true
            placeholderText: "Member nickname"
            Accessible.name: "Member nickname"
            onAccepted: save.clicked()
            onTextEdited: sheet.refusal = ""
        }
        ReadingText {
            objectName: "nicknameRefusal"
            Layout.fillWidth: true
            visible: sheet.refusal !== ""
            text: sheet.refusal
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: Ui.sp(13)
        }
        Button {
            id: save
            objectName: "saveNickname"
            Layout.fillWidth: true
            Layout.topMargin: Ui.w(4)
            text: "Save nickname"
            Accessible.name: text
            onClicked: sheet.saveRequested(sheet.userId, field.text)
        }
    }
}
