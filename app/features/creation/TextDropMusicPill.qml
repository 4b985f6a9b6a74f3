import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The song of the drop: its cover, title and artist with play and remove; "Tap to add music"
// without one. A long press always opens the picker.
AbstractButton {
    id: pill

    property var song: null
    property bool playing: false

    signal pickRequested()
    signal toggleRequested()
    signal clearRequested()

    // Shown while there is no song, or the song's map names no cover at all.
    property string fallbackCover: ""

    readonly property string _cover: song && song.cover !== undefined && song.cover !== null
                                     ? String(song.cover)
                                     : song && song.cover_url !== undefined && song.cover_url !== null
                                       ? String(song.cover_url) : fallbackCover
    readonly property string _title: song && song.title ? String(song.title) : "Tap to add music"

    objectName: "textDropMusicPill"
    implicitHeight: 56
    Accessible.role: Accessible.Button
    Accessible.name: song ? "Song " + _title : "Tap to add music"
    onClicked: song ? toggleRequested() : pickRequested()
    onPressAndHold: pickRequested()

    background: Rectangle {
        radius: 14
        color: Theme.scrimSoft
    }
    contentItem: RowLayout {
        spacing: 8
        Rectangle {
            Layout.leftMargin: 6
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 10
            color: Theme.withAlpha(Theme.inkOnDark, 0.12)
            clip: true
            // The placeholder shows until a cover has loaded over it.
            EditorIcon {
                anchors.centerIn: parent
                name: "music"
                size: 22
                color: Theme.inkOnDark
            }
            Image {
                objectName: "textDropMusicCover"
                anchors.fill: parent
                source: pill._cover
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: pill._title
                elide: Text.ElideRight
                color: Theme.inkOnDark
                font.family: "Poppins"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                visible: pill.song !== null && pill.song.artist !== undefined && pill.song.artist !== null
                text: visible ? String(pill.song.artist) : ""
                elide: Text.ElideRight
                color: Theme.onDarkTextMuted
                font.family: "Poppins"
                font.pixelSize: 11
            }
        }
        EditorButton {
            visible: pill.song !== null
            side: 32
            glyph: pill.playing ? "pause" : "play"
            label: pill.playing ? "Pause song" : "Play song"
            onClicked: pill.toggleRequested()
        }
        EditorButton {
            objectName: "textDropMusicClear"
            visible: pill.song !== null
            Layout.rightMargin: 6
            side: 24
            glyph: "close"
            label: "Remove song"
            onClicked: pill.clearRequested()
        }
    }
}
