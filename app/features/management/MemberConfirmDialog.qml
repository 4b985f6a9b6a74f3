import QtQuick
import QtQuick.Controls
import Korvantis

// A yes-or-no question about a member: a title, the question, "Cancel" and a red confirming
// button. Closing it any other way answers nothing.
DialogCard {
    id: dialog

    property string title
    property string text
    property string confirmLabel

    signal confirmed()

    width: Math.min(parent ? parent.width - 40 : 360, 400)
    height: column.height + topPadding + bottomPadding
    radius: 16
    fill: Theme.sheetBackground
    outline: Theme.sheetBorder
    accessibleName: title

    Column {
        id: column
        width: dialog.width - dialog.leftPadding - dialog.rightPadding
        spacing: 14

        Text {
            width: parent.width
            text: dialog.title
            wrapMode: Text.Wrap
            color: Theme.ink
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: dialog.text
            wrapMode: Text.Wrap
            color: Theme.ink
            font.pixelSize: 15
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "confirmCancel"
                text: "Cancel"
                flat: true
                Accessible.name: text
                onClicked: dialog.close()
            }
            Button {
                objectName: "confirmYes"
                text: dialog.confirmLabel
                Accessible.name: text
                palette.button: Theme.alert
                palette.buttonText: Theme.inkOnDark
                onClicked: {
                    dialog.close();
                    dialog.confirmed();
                }
            }
        }
    }
}
