pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Korvantis

// The file part of the drop share page: a box that opens the file chooser while no file is
// picked, then a sideways strip of one card per file (picture, or a play or document icon;
// "2. report.pdf"; a remove button). A tap on a card opens its preview with the item's own
// title. Files over the per-drop limits are refused one by one through refused(message), for
// the page's snack bar. pickFiles() is the page's "Add Files" action.
Item {
    id: carousel

    objectName: "dropFilesCarousel"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services
    // While the drop is published no file can be removed.
    property bool dropping: false
    // The picked files and their titles; pickedFiles() gives them as plain maps.
    readonly property DropFilesState files: picked

    signal refused(string message)

    function pickFiles() {
        chooser.open();
    }

    implicitHeight: picked.files.count === 0 ? 160 : 132

    DropFilesState {
        id: picked
        dropping: carousel.dropping
        onRefused: message => carousel.refused(message)
    }

    FileChooser {
        id: chooser
        objectName: "dropFileChooser"
        services: carousel.services
        title: "Choose files"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["All files (*)"]
        onAccepted: picked.addPicked(selectedFiles)
    }

    AbstractButton {
        objectName: "addMediaBox"
        anchors.fill: parent
        visible: picked.files.count === 0
        Accessible.name: "Tap to add media"
        onClicked: carousel.pickFiles()
        background: Rectangle {
            radius: 16
            color: Theme.panelField
            border.width: 1
            border.color: Theme.divider
        }
        contentItem: ColumnLayout {
            spacing: 6
            Item {
                Layout.fillHeight: true
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 48
                implicitHeight: 48
                radius: 24
                color: Theme.withAlpha(Theme.fileAccent, 0.14)
                CreationIcon {
                    anchors.centerIn: parent
                    name: "addPhoto"
                    color: Theme.fileAccent
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Tap to add media"
                color: Theme.ink
                font.pixelSize: 15
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Photos · Videos · Docs · Audio (Max 10 photos, 3 videos)"
                color: Theme.inkMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    ListView {
        id: strip
        objectName: "dropFilesStrip"
        anchors.fill: parent
        visible: picked.files.count > 0
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        model: picked.files

        delegate: AbstractButton {
            id: card
            required property int index
            required property string filename
            required property url url
            required property string kind
            required property string iconName
            required property bool uploadFailed

            objectName: "dropFileCard"
            width: 104
            height: strip.height
            Accessible.name: (index + 1) + ". " + filename
            onClicked: preview.show(index)

            background: Rectangle {
                radius: 14
                color: Theme.withAlpha(Theme.fileAccent, 0.12)
                border.width: card.uploadFailed ? 2 : 1
                border.color: card.uploadFailed ? Theme.alert : Theme.divider
                clip: true
                Image {
                    anchors.fill: parent
                    anchors.margins: 1
                    visible: card.kind === "image"
                    source: card.kind === "image" ? card.url : ""
                    sourceSize.width: 208
                    sourceSize.height: 264
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                CreationIcon {
                    anchors.centerIn: parent
                    visible: card.kind === "video"
                    name: "play_circle"
                    size: 36
                    color: Theme.fileAccent
                }
                ContentIcon {
                    anchors.centerIn: parent
                    visible: card.kind === "document"
                    name: card.iconName === "text" ? "doc" : card.iconName
                    size: 36
                    color: Theme.fileAccent
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 28
                    radius: 14
                    color: Theme.withAlpha(Theme.shade, 0.45)
                    Label {
                        objectName: "dropFileCaption"
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        verticalAlignment: Text.AlignVCenter
                        text: (card.index + 1) + ". " + card.filename
                        color: Theme.inkOnDark
                        font.pixelSize: 11
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            // A disabled button lets presses through: this keeps them from opening the card.
            MouseArea {
                anchors.fill: removeButton
                enabled: !removeButton.enabled
            }
            IconButton {
                id: removeButton
                objectName: "removeDropFile"
                anchors.top: parent.top
                anchors.right: parent.right
                width: 32
                height: 32
                enabled: !carousel.dropping
                Accessible.name: "Remove " + card.filename
                onClicked: picked.remove(card.index)
                padding: 6
                fill: Theme.withAlpha(Theme.shade, 0.45)
                contentItem: CreationIcon {
                    name: "close"
                    size: 16
                    color: Theme.inkOnDark
                }
            }
        }
    }

    // The preview of one file with its own title.
    BottomSheet {
        id: preview
        objectName: "dropFilePreview"

        property int index: -1
        readonly property var row: index >= 0 ? picked.files.get(index) : ({})

        function show(i: int) {
            index = i;
            titleField.text = row.title ?? "";
            open();
        }

        heightFactor: 0.82
        bodyHeight: Ui.windowHeight
        onClosed: index = -1

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Image {
                    anchors.fill: parent
                    visible: preview.row.kind === "image"
                    source: preview.row.kind === "image" ? preview.row.url : ""
                    sourceSize.width: width * 2
                    sourceSize.height: height * 2
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                Rectangle {
                    anchors.fill: parent
                    visible: preview.row.kind !== "image"
                    radius: 18
                    color: Theme.withAlpha(Theme.fileAccent, 0.1)
                    CreationIcon {
                        anchors.centerIn: parent
                        visible: preview.row.kind === "video"
                        name: "play_circle"
                        size: 96
                        color: Theme.fileAccent
                    }
                    ContentIcon {
                        anchors.centerIn: parent
                        visible: preview.row.kind === "document"
                        name: preview.row.iconName === "text" ? "doc" : (preview.row.iconName ?? "file")
                        size: 96
                        color: Theme.fileAccent
                    }
                }
            }
            TextField {
                id: titleField
                objectName: "dropFileTitleField"
                Layout.fillWidth: true
                placeholderText: "Title for item " + (preview.index + 1) + " (optional)"
                Accessible.name: placeholderText
                color: Theme.ink
                onTextEdited: picked.setTitle(preview.index, text)
            }
        }
    }
}
