import QtQuick
import QtQuick.Controls
import Korvantis

// A yes-or-no question about a member: "Cancel" and a red confirming button. Closing it any
// other way answers nothing.
Dialog {
    id: dialog

    property alias text: body.text
    property string confirmLabel

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 360, 400)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentHeight: body.implicitHeight

    Label {
        id: body
        width: dialog.availableWidth
        wrapMode: Text.Wrap
        color: Theme.ink
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirmCancel"
            text: "Cancel"
            flat: true
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmYes"
            text: dialog.confirmLabel
            Accessible.name: text
            palette.button: Theme.alert
            palette.buttonText: "white"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    onAccepted: dialog.confirmed()
}
