import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The Memes tab: the meme sounds of the asset tree with a search, a preview player and a send
// button per sound. The panel's state, search and player end with the panel.
Item {
    id: panel

    property color textColor: Theme.librarySheetText
    property color mutedColor: Theme.libraryMuted
    property color borderColor: Theme.onDarkHover

    signal selected(string path)

    readonly property color accent: Theme.libraryMemeAccent

    MemePanelState {
        id: memes
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Ui.h(12)

        LibrarySearchField {
            Layout.fillWidth: true
            hint: "Search meme sounds"
            textColor: panel.textColor
            mutedColor: panel.mutedColor
            onEdited: text => memes.query = text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "memeError"
                anchors.centerIn: parent
                width: parent.width - Ui.w(32)
                visible: memes.failed
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Meme sounds are unavailable. If the app was just updated, close it fully and start it again."
                color: panel.textColor
                font.pixelSize: Ui.r(14)
            }
            Label {
                anchors.centerIn: parent
                visible: !memes.failed && memes.sounds.length === 0
                text: "No meme sounds found."
                color: panel.mutedColor
                font.pixelSize: Ui.r(14)
            }

            ListView {
                id: list

                objectName: "memeList"
                anchors.fill: parent
                visible: memes.sounds.length > 0
                model: memes.sounds
                spacing: Ui.h(8)
                clip: true

                delegate: LibraryTile {
                    id: tile

                    required property var modelData

                    width: list.width
                    borderColor: panel.borderColor
                    textColor: panel.textColor
                    mutedColor: panel.mutedColor
                    accentColor: panel.accent
                    title: modelData.name
                    subtitle: modelData.subtitle
                    playIcon: memes.playingPath === modelData.path ? "pause" : "play_arrow"
                    leading: Component {
                        Rectangle {
                            radius: Ui.r(10)
                            color: Theme.libraryMemeAccentSoft
                            LibraryIcon {
                                anchors.centerIn: parent
                                name: "graphic_eq"
                                color: panel.accent
                                size: Ui.r(22)
                            }
                        }
                    }
                    onPlay: memes._preview(modelData.path)
                    onSend: panel.selected(modelData.path)
                }
            }
        }
    }
}
