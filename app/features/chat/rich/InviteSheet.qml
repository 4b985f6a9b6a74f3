import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The invite sheet from the bottom of the chat: copy the link, or show it as a QR code. Either
// choice closes the sheet first.
BottomSheet {
    id: sheet

    objectName: "inviteSheet"

    required property string link
    property color baseColor: Theme.nightPage

    signal shareRequested(string link)
    signal qrRequested(string link)

    component Tile: AbstractButton {
        id: tile
        property string glyph
        Layout.fillWidth: true
        padding: 16
        Accessible.name: text
        background: Rectangle {
            radius: 12
            color: tile.down ? Theme.inviteTilePressed : Theme.inviteTile
        }
        contentItem: RowLayout {
            spacing: 12
            Text {
                text: tile.glyph
                color: Theme.inkOnDark
                font.pixelSize: 18
            }
            Text {
                Layout.fillWidth: true
                text: tile.text
                color: Theme.inkOnDark
                font.pixelSize: 14
            }
        }
    }

    docked: true
    fill: baseColor
    height: implicitHeight
    padding: 24
    onClosed: destroy()

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            text: "Community invite"
            color: Theme.inkOnDark
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Tile {
            objectName: "shareInviteLink"
            Layout.topMargin: 16
            glyph: "\u{1f517}"
            text: "Share invite link"
            onClicked: {
                const link = sheet.link;
                sheet.close();
                sheet.shareRequested(link);
            }
        }
        Tile {
            objectName: "showInviteQr"
            Layout.topMargin: 10
            glyph: "\u25a6"
            text: "Show QR code"
            onClicked: {
                const link = sheet.link;
                sheet.close();
                sheet.qrRequested(link);
            }
        }
    }
}
