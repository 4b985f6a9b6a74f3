import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One sound or song of the library sheet: a bordered row with its leading picture, title,
// subtitle, a play button and a send button.
Rectangle {
    id: tile

    property color borderColor: Theme.onDarkHover
    property color textColor: Theme.librarySheetText
    property color mutedColor: Theme.libraryMuted
    property color accentColor: Theme.libraryMusicAccent
    // The leading view, shown at the start of the row.
    property Component leading
    property string title
    property string subtitle
    // A MediaIcon name: "play_arrow" or "pause".
    property string playIcon: "play_arrow"

    signal play()
    signal send()

    // A round icon button, tinted in the accent colour while pressed or hovered.
    component TileButton: IconButton {
        size: Ui.r(44)
        padding: 6
        fill: Theme.withAlpha(tile.accentColor, down ? 0.24 : hovered ? 0.12 : 0)
    }

    implicitHeight: Math.max(Ui.h(64), row.implicitHeight + Ui.r(16))
    radius: Ui.r(14)
    color: "transparent"
    border.width: 1
    border.color: borderColor

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: Ui.r(12)
        anchors.rightMargin: Ui.r(4)
        spacing: Ui.r(12)

        Loader {
            Layout.preferredWidth: Ui.r(40)
            Layout.preferredHeight: Ui.r(40)
            sourceComponent: tile.leading
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(2)
            Label {
                Layout.fillWidth: true
                text: tile.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: tile.textColor
                font.pixelSize: Ui.r(15)
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: tile.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                color: tile.mutedColor
                font.pixelSize: Ui.r(13)
            }
        }
        TileButton {
            objectName: "playButton"
            Accessible.name: (tile.playIcon === "pause" ? "Pause " : "Play ") + tile.title
            contentItem: MediaIcon {
                name: tile.playIcon
                color: tile.accentColor
                size: Ui.r(26)
            }
            onClicked: tile.play()
        }
        TileButton {
            objectName: "sendButton"
            Accessible.name: "Send " + tile.title
            contentItem: LibraryIcon {
                name: "send"
                color: tile.accentColor
                size: Ui.r(22)
            }
            onClicked: tile.send()
        }
    }
}
