import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The invite link as a QR code, with the link below it as selectable text.
Popup {
    id: dialog

    objectName: "inviteQrDialog"

    required property string link

    parent: Overlay.overlay
    modal: true
    anchors.centerIn: parent
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.inviteQrCard
        radius: 24
    }
    onClosed: destroy()

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            text: "Community invite QR"
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        QrCode {
            objectName: "inviteQrCode"
            Layout.topMargin: 16
            Layout.preferredWidth: 280
            Layout.preferredHeight: 280
            text: dialog.link
            Accessible.role: Accessible.Graphic
            Accessible.name: "QR code of " + dialog.link
        }
        TextEdit {
            objectName: "inviteQrLink"
            Layout.topMargin: 12
            Layout.preferredWidth: 280
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            readOnly: true
            selectByMouse: true
            text: dialog.link
            color: Theme.inviteQrLink
            font.pixelSize: 12
        }
        Button {
            objectName: "closeInviteQr"
            Layout.topMargin: 12
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "Close"
            contentItem: Text {
                text: "Close"
                color: Theme.inviteQrAccent
                font.pixelSize: 14
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
            }
            onClicked: dialog.close()
        }
    }
}
