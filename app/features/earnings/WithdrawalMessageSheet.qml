import QtQuick
import QtQuick.Controls
import Korvantis

// The message the payout team left on a request.
BottomSheet {
    id: sheet

    property string message

    function show(text: string) {
        message = text;
        open();
    }

    bodyHeight: body.implicitHeight + Ui.w(32)

    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(20)
        spacing: Ui.w(12)
        Row {
            spacing: Ui.w(8)
            EarnIcon { name: "inbox"; color: Theme.earnAccent; size: Ui.w(20) }
            Label {
                text: "Withdrawal message"
                color: Theme.text
                font.pixelSize: Ui.w(16)
                font.bold: true
            }
        }
        Label {
            width: parent.width
            text: sheet.message
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: Ui.w(14)
        }
        Button {
            width: parent.width
            text: "Close"
            Accessible.name: "Close"
            onClicked: sheet.close()
        }
    }
}
