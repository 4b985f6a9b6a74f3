import QtQuick
import QtQuick.Controls
import Korvantis

// The drop's song: artwork with play and pause, the title, and a close button.
Rectangle {
    id: root

    property string title
    property string cover
    property string preview
    property bool playing: false

    signal toggled()
    signal closed()

    objectName: "momentMusicPill"
    width: Math.min(row.implicitWidth + 10, 178)
    height: row.implicitHeight + 12
    radius: 16
    color: Theme.scrimFirm

    Row {
        id: row
        x: 6
        y: 6
        spacing: 7

        AbstractButton {
            objectName: "momentMusicToggle"
            width: 34
            height: 34
            enabled: root.preview !== ""
            Accessible.name: root.playing ? "Pause music" : "Play music"
            background: Rectangle {
                radius: 10
                clip: true
                color: Theme.onDarkHover
                MomentIcon {
                    anchors.centerIn: parent
                    visible: art.status !== Image.Ready
                    name: "music"
                    size: 18
                    color: Theme.onDarkTextMuted
                }
                Image {
                    id: art
                    anchors.fill: parent
                    source: root.cover
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
            }
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    radius: 11
                    color: Theme.scrimFirm
                    ContentIcon {
                        anchors.centerIn: parent
                        name: root.playing ? "pause" : "play"
                        size: 17
                    }
                }
            }
            onClicked: root.toggled()
        }

        ReadingText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 178 - 34 - 7 - 3 - 22 - 10)
            text: root.title !== "" ? root.title : "Music"
            elide: Text.ElideRight
            color: Theme.inkOnDark
            font.family: "Poppins"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }

        AbstractButton {
            objectName: "momentMusicClose"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            Accessible.name: "Close music"
            contentItem: MomentIcon { name: "close"; size: 14; color: Theme.momentMusicIcon }
            onClicked: root.closed()
        }
    }
}
