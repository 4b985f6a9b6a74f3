import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The invite link as a QR code, with the link below it as selectable text.
DialogCard {
    id: dialog

    objectName: "inviteQrDialog"

    required property string link

    // As wide as the code and its padding.
    width: implicitWidth
    radius: 24
    fill: Theme.inviteQrCard
    onClosed: destroy()

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            text: "Community invite QR"
            color: Theme.inkOnDark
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
        TextButton {
            objectName: "closeInviteQr"
            Layout.topMargin: 12
            Layout.alignment: Qt.AlignHCenter
            text: "Close"
            ink: Theme.inviteQrAccent
            fontSize: 14
            onClicked: dialog.close()
        }
    }
}
