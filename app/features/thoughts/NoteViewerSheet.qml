import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The whole note: author and age, the thought, its picture, place and emoji. The author deletes
// it here; the sheet closes at once and the strip loses the note when the backend did.
BottomSheet {
    id: sheet

    objectName: "noteViewer"

    property ThoughtsManagerState state
    property var note: ({})

    function openNote(noteId: string) {
        note = state.viewerFor(noteId);
        note.id = noteId;
        open();
    }

    heightFactor: 0.72
    // At most phone-wide, centred: cells and rows stretched over a wide window read badly.
    width: parent ? Math.min(parent.width - 20, Ui.w(600)) : 360
    x: parent ? (parent.width - width) / 2 : 10
    bodyHeight: Ui.windowHeight
    radius: 24
    // The panel has the page's colour: the kit's edge shows where it ends.
    fill: Theme.pageBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Avatar {
                size: 44
                source: sheet.note.avatar ?? ""
                iconPath: Icons.person_thoughts
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "noteViewerName"
                    Layout.fillWidth: true
                    text: sheet.note.name ?? ""
                    font.family: "Poppins"
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "noteViewerAge"
                    text: (sheet.note.age ?? "") + " ago"
                    font.family: "Poppins"
                    font.pixelSize: 12
                    color: Theme.text
                    opacity: 0.6
                }
            }
            ThoughtsToolButton {
                objectName: "deleteNoteButton"
                visible: sheet.note.own === true
                Accessible.name: "Delete note"
                onClicked: {
                    sheet.state.deleteNote(sheet.note.id);
                    sheet.close();
                }
                contentItem: ThoughtsIcon {
                    name: "delete"
                    color: Theme.markRed
                    size: 22
                }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.implicitHeight
            clip: true

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: thoughtText.implicitHeight + 28
                    radius: 18
                    color: Theme.sheetBackground
                    border.width: 1
                    border.color: Theme.sheetBorder
                    Label {
                        id: thoughtText
                        objectName: "noteViewerText"
                        anchors.fill: parent
                        anchors.margins: 14
                        wrapMode: Text.Wrap
                        font.family: "Poppins"
                        readonly property bool hasContent: (sheet.note.content ?? "") !== ""
                        text: hasContent ? sheet.note.content
                                         : sheet.note.visual ? sheet.note.typeWord : "No content"
                        font.pixelSize: hasContent ? 15 : 12
                        font.weight: hasContent ? Font.DemiBold : Font.Normal
                        color: Theme.text
                        opacity: hasContent ? 1 : 0.6
                    }
                }
                Row {
                    Layout.leftMargin: 18
                    Layout.topMargin: 2
                    spacing: 4
                    Rectangle { width: 10; height: 10; radius: 5; color: Theme.sheetBorder }
                    Rectangle { y: 8; width: 6; height: 6; radius: 3; color: Theme.sheetBorder }
                }

                AnimatedImage {
                    objectName: "noteViewerMedia"
                    visible: sheet.note.visual === true
                    Layout.topMargin: 24
                    Layout.fillWidth: true
                    Layout.preferredHeight: 220
                    source: visible ? sheet.note.visualUrl : ""
                    fillMode: sheet.note.sticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                    asynchronous: true
                    clip: true
                    playing: sheet.visible && status === AnimatedImage.Ready
                }

                RowLayout {
                    visible: (sheet.note.location ?? "") !== ""
                    Layout.topMargin: 14
                    spacing: 6
                    ThoughtsIcon {
                        name: "place"
                        size: 18
                        color: Theme.markRed
                    }
                    Label {
                        text: sheet.note.location ?? ""
                        font.family: "Poppins"
                        font.pixelSize: 13
                        color: Theme.text
                    }
                }

                Text {
                    visible: (sheet.note.emoji ?? "") !== ""
                    Layout.topMargin: 12
                    text: sheet.note.emoji ?? ""
                    font.pixelSize: 34
                }
            }
        }
    }
}
