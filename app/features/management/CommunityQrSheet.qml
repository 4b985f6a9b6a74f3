import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The invite link as a QR code, black on white in both themes, with the link under it.
BottomSheet {
    id: sheet

    objectName: "communityQrSheet"

    property string link

    bodyHeight: column.implicitHeight + Ui.h(16)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.h(12)
        Text {
            text: "Community QR"
            color: Theme.ink
            font.pixelSize: Ui.sp(18)
            font.weight: Font.DemiBold
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 300
            implicitHeight: 300
            radius: 16
            // The code must stay black on white in the dark theme too.
            color: Theme.paper
            QrCode {
                objectName: "communityQrCode"
                anchors.fill: parent
                anchors.margins: 10
                text: sheet.link
                Accessible.role: Accessible.Graphic
                Accessible.name: "QR code of " + sheet.link
            }
        }
        TextEdit {
            objectName: "communityQrLink"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            readOnly: true
            selectByMouse: true
            text: sheet.link
            color: Theme.inkMuted
            font.pixelSize: Ui.sp(12)
            Accessible.role: Accessible.StaticText
            Accessible.name: sheet.link
        }
    }
}
