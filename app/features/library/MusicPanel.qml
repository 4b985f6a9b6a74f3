import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The Music tab: trending songs, then the latest search, each with a preview player and a send
// button. The panel's state, search and player end with the panel.
Item {
    id: panel

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property color textColor: Theme.librarySheetText
    property color mutedColor: Theme.libraryMuted
    property color borderColor: Theme.onDarkHover

    signal selected(string title, string previewUrl, string artist)

    readonly property color accent: Theme.libraryMusicAccent

    MusicPanelState {
        id: music
        services: panel.services
        onSelected: (title, previewUrl, artist) => panel.selected(title, previewUrl, artist)
    }

    Component.onCompleted: music.start()

    ColumnLayout {
        anchors.fill: parent
        spacing: Ui.h(12)

        LibrarySearchField {
            Layout.fillWidth: true
            hint: "Search songs or artists"
            textColor: panel.textColor
            mutedColor: panel.mutedColor
            onEdited: text => music.searchSongs(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: music.songs.loading
                running: visible
            }
            Label {
                anchors.centerIn: parent
                visible: !music.songs.loading && music.songs.results.count === 0
                text: "No songs found."
                color: panel.mutedColor
                font.pixelSize: Ui.r(14)
            }

            ListView {
                id: list

                objectName: "songList"
                anchors.fill: parent
                visible: !music.songs.loading && music.songs.results.count > 0
                model: music.songs.results
                spacing: Ui.h(8)
                clip: true

                delegate: LibraryTile {
                    id: tile

                    // The row's roles; "title" and the like would clash with the tile's own.
                    required property var model
                    required property int index

                    width: list.width
                    borderColor: panel.borderColor
                    textColor: panel.textColor
                    mutedColor: panel.mutedColor
                    accentColor: panel.accent
                    title: model.title
                    subtitle: model.artist
                    playIcon: model.playing ? "pause" : "play_arrow"
                    leading: Component {
                        Rectangle {
                            radius: Ui.r(10)
                            color: Theme.libraryMusicAccentSoft
                            clip: true
                            Image {
                                anchors.fill: parent
                                visible: tile.model.cover.length > 0
                                source: tile.model.cover
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            MediaIcon {
                                anchors.centerIn: parent
                                visible: tile.model.cover.length === 0
                                name: "music_note"
                                color: panel.accent
                                size: Ui.r(22)
                            }
                        }
                    }
                    onPlay: music._toggle(index)
                    onSend: music._send(index)
                }
            }
        }
    }
}
