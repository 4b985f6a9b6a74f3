pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Korvantis

// The song of a thought: the top songs, a search, and a preview clip per song where there is
// one. A tap on a row chooses the song; any close stops the preview.
BottomSheet {
    id: sheet

    objectName: "noteMusicSheet"

    property ThoughtsManagerState state

    function openPicker() {
        search.clear();
        state.openMusic();
        open();
    }

    heightFactor: 0.88
    // At most phone-wide, centred: cells and rows stretched over a wide window read badly.
    width: parent ? Math.min(parent.width - 20, Ui.w(600)) : 360
    x: parent ? (parent.width - width) / 2 : 10
    bodyHeight: Ui.windowHeight
    onClosed: state.closeMusic()
    radius: 22
    // The panel has the page's colour: the kit's edge shows where it ends.
    fill: Theme.pageBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            ThoughtsToolButton {
                objectName: "noteMusicClose"
                Accessible.name: "Close"
                onClicked: sheet.close()
                contentItem: ThoughtsIcon { name: "close"; size: 22; color: Theme.text }
            }
            SearchField {
                id: search
                objectName: "noteMusicSearch"
                Layout.fillWidth: true
                placeholderText: "Search songs..."
                Accessible.name: placeholderText
                font.family: "Poppins"
                font.pixelSize: 14
                color: Theme.text
                leftPadding: 40
                onAccepted: sheet.state.searchSongs(text)
                boxHeight: 44
                radius: 14
                fill: Theme.withAlpha(Theme.text, 0.07)
                iconPath: Icons.search
                iconFillRule: ShapePath.OddEvenFill
                iconSize: 20
                iconColor: Theme.inkMuted
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                visible: sheet.state.songs.loading
                running: visible
            }
            Label {
                anchors.centerIn: parent
                visible: !sheet.state.songs.loading && sheet.state.songs.results.count === 0
                text: "No songs found"
                color: Theme.inkMuted
            }
            ListView {
                objectName: "noteSongList"
                anchors.fill: parent
                visible: !sheet.state.songs.loading
                clip: true
                model: sheet.state.songs.results
                delegate: RowButton {
                    id: songRow
                    required property int index
                    required property string name
                    required property string artist
                    required property string cover
                    required property bool hasPreview
                    required property bool previewing
                    objectName: "noteSongRow"
                    width: ListView.view.width
                    Accessible.name: name + (artist !== "" ? ", " + artist : "")
                    onClicked: {
                        sheet.state.chooseSong(index);
                        sheet.close();
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            implicitWidth: 48
                            implicitHeight: 48
                            radius: 8
                            clip: true
                            color: Theme.withAlpha(Theme.text, 0.1)
                            ThoughtsIcon {
                                anchors.centerIn: parent
                                visible: songRow.cover === ""
                                name: "music"
                                size: 22
                                color: Theme.inkMuted
                            }
                            Image {
                                anchors.fill: parent
                                visible: songRow.cover !== ""
                                source: songRow.cover
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: songRow.name
                                font.family: "Poppins"
                                font.pixelSize: 13
                                font.bold: true
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            Label {
                                Layout.fillWidth: true
                                text: songRow.artist
                                font.family: "Poppins"
                                font.pixelSize: 11
                                color: Theme.inkMuted
                                elide: Text.ElideRight
                            }
                        }
                        ThoughtsToolButton {
                            objectName: "notePreviewButton"
                            visible: songRow.hasPreview
                            Accessible.name: songRow.previewing ? "Pause preview" : "Play preview"
                            onClicked: sheet.state.togglePreview(songRow.index)
                            contentItem: ThoughtsIcon {
                                name: songRow.previewing ? "pause" : "play"
                                size: 28
                                color: Theme.pickerBlue
                            }
                        }
                    }
                }
            }
        }
    }
}
