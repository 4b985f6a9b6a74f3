import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The invite choices: share the link (the desktop copies it) or show it as a QR code. Either
// choice closes the sheet first.
BottomSheet {
    id: sheet

    objectName: "communityInviteSheet"

    property string link

    signal shareRequested(string link)
    signal qrRequested(string link)

    bodyHeight: column.implicitHeight + Ui.h(16)

    component Option: RowButton {
        id: option
        property string iconName
        property string subtitle
        Layout.fillWidth: true
        padding: Ui.w(14)
        Accessible.name: text
        background: Rectangle {
            radius: Ui.r(16)
            color: option.down ? Theme.divider : Theme.background
        }
        contentItem: RowLayout {
            spacing: Ui.w(12)
            SettingsIcon { name: option.iconName; size: Ui.w(22); color: Theme.ink }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                Text {
                    text: option.text
                    color: Theme.ink
                    font.pixelSize: Ui.sp(15)
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: option.subtitle
                    color: Theme.inkMuted
                    font.pixelSize: Ui.sp(12)
                    elide: Text.ElideMiddle
                }
            }
            SettingsIcon { name: "chevron_right"; size: Ui.w(20); color: Theme.inkMuted }
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.h(10)
        Text {
            text: "Invite members"
            color: Theme.ink
            font.pixelSize: Ui.sp(18)
            font.weight: Font.DemiBold
        }
        Option {
            objectName: "shareInviteOption"
            text: "Share invite link"
            subtitle: sheet.link
            iconName: "link"
            onClicked: {
                const link = sheet.link;
                sheet.close();
                sheet.shareRequested(link);
            }
        }
        Option {
            objectName: "qrInviteOption"
            text: "Show QR code"
            subtitle: "Let members scan to join"
            iconName: "qr"
            onClicked: {
                const link = sheet.link;
                sheet.close();
                sheet.qrRequested(link);
            }
        }
    }
}
