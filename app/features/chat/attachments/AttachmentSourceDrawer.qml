import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Korvantis

// Where picked files come from: three sources, the photo and video chips, and the recent files
// (the first six the chat remembers). Closes with the picked files, or with none.
BottomSheet {
    id: drawer

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The chat's RecentFiles.
    property var recentFiles: null

    // Local paths, in the picker's order; never empty.
    signal picked(var paths)

    readonly property color _text: Theme.ink
    readonly property color _muted: Theme.chatTextMuted
    readonly property color _card: Theme.attachmentSourceDrawerCard
    // The dialogs match patterns case-sensitively: each letter of an extension takes both cases
    // ("*.[jJ][pP][gG]"), so that PHOTO.JPG and clip.Mov are offered too.
    readonly property var _mediaExtensions: ["jpg", "jpeg", "png", "gif", "webp", "bmp", "mp4",
        "mov", "avi", "mkv", "webm"]
    readonly property var _mediaFilter: ["Images and videos (" + _mediaExtensions.map(extension =>
        "*." + extension.split("").map(c => c.toUpperCase() !== c
                                        ? "[" + c + c.toUpperCase() + "]" : c).join("")).join(" ")
        + ")"]

    function _pick(mediaOnly) {
        fileDialog.nameFilters = mediaOnly ? _mediaFilter : ["All files (*)"];
        fileDialog.open();
    }
    function _finish(paths) {
        drawer.close();
        if (paths.length > 0)
            drawer.picked(paths);
    }

    objectName: "attachmentSourceDrawer"
    // Centred, at most 560 wide, over an undimmed chat.
    docked: true
    dim: false
    radius: 30
    width: parent ? Math.min(parent.width, 560) : 360
    x: parent ? (parent.width - width) / 2 : 0
    // From the implicit height: a y that follows the height the positioner sets never settles.
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    transformOrigin: Item.Bottom
    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }

    FileChooser {
        id: fileDialog
        services: drawer.services
        title: "Choose files"
        fileMode: FileDialog.OpenFiles
        onAccepted: {
            const paths = drawer.recentFiles ? drawer.recentFiles.localPaths(selectedFiles) : [];
            if (drawer.visible)
                drawer._finish(paths);
        }
        onRejected: drawer.close()
    }

    component OptionRow: RowButton {
        id: option
        property string glyph
        property color discColor
        property string title
        property string subtitle
        property bool mediaOnly: false
        Layout.fillWidth: true
        Accessible.name: title
        onClicked: drawer._pick(mediaOnly)
        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                implicitWidth: 48; implicitHeight: 48; radius: 24
                color: option.discColor
                Text { anchors.centerIn: parent; text: option.glyph; font.pixelSize: 20; color: Theme.inkOnDark }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { text: option.title; font.bold: true; font.pixelSize: 14; color: drawer._text }
                Text {
                    Layout.fillWidth: true
                    text: option.subtitle
                    font.pixelSize: 12
                    color: drawer._muted
                    elide: Text.ElideRight
                }
            }
        }
    }

    component ModeChip: FilledButton {
        id: chip
        property string glyph
        property bool selected: false
        Layout.fillWidth: true
        implicitHeight: 40
        radius: 20
        fill: selected ? Theme.chatSendBlue : Theme.sheetBackground
        onClicked: drawer._pick(true)
        contentItem: RowLayout {
            spacing: 6
            Item { Layout.fillWidth: true }
            Text { text: chip.glyph; font.pixelSize: 15; color: chip.selected ? Theme.inkOnDark : drawer._text }
            Text {
                text: chip.text
                font.bold: true
                font.pixelSize: 13
                color: chip.selected ? Theme.inkOnDark : drawer._text
            }
            Item { Layout.fillWidth: true }
        }
    }

    // The column takes the sheet's width only and keeps its own height.
    contentItem: Item {
        implicitHeight: body.implicitHeight
        ColumnLayout {
            id: body
            width: parent.width
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                width: 40; height: 4; radius: 2
                color: Theme.chatSheetHandle
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                implicitHeight: options.implicitHeight + 8
                radius: 18
                color: drawer._card
                ColumnLayout {
                    id: options
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 0
                    OptionRow {
                        objectName: "sourceInternalStorage"
                        glyph: "\ud83d\udcbe"; discColor: Theme.attachmentFile
                        title: "Internal Storage"; subtitle: "Browse your file system"
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.chatDivider }
                    OptionRow {
                        objectName: "sourceFiles"
                        glyph: "\ud83d\udcc1"; discColor: Theme.chatSendBlue
                        title: "Files"; subtitle: "Browse documents, audio and folders"
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.chatDivider }
                    OptionRow {
                        objectName: "sourceGallery"
                        glyph: "\ud83d\uddbc"; discColor: Theme.attachmentPhoto
                        title: "Gallery"; subtitle: "Send images or videos with a caption"
                        mediaOnly: true
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                implicitHeight: chips.implicitHeight + 12
                radius: 18
                color: drawer._card
                RowLayout {
                    id: chips
                    anchors.fill: parent
                    anchors.margins: 6
                    spacing: 8
                    ModeChip { objectName: "chipPhotos"; text: "Photos"; glyph: "\u25a6"; selected: true }
                    ModeChip { objectName: "chipVideos"; text: "Videos"; glyph: "\ud83c\udf9e" }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.bottomMargin: 16
                implicitHeight: recentColumn.implicitHeight + 20
                radius: 18
                color: drawer._card
                ColumnLayout {
                    id: recentColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    spacing: 6
                    Text { text: "Recent files"; font.bold: true; font.pixelSize: 14; color: drawer._text }
                    ReadingText {
                        objectName: "recentEmpty"
                        visible: !drawer.recentFiles || drawer.recentFiles.shown.length === 0
                        Layout.fillWidth: true
                        text: "Recent selections will appear here after you pick files."
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: drawer._muted
                    }
                    Repeater {
                        model: drawer.recentFiles ? drawer.recentFiles.shown : []
                        delegate: RowButton {
                            id: recentRow
                            required property var modelData
                            objectName: "recentFile"
                            Layout.fillWidth: true
                            Accessible.name: modelData.name
                            onClicked: drawer._finish([modelData.path])
                            contentItem: RowLayout {
                                spacing: 10
                                Rectangle {
                                    readonly property color kindColor: recentRow.modelData.kind === "audio" ? Theme.attachmentAudio
                                                                     : recentRow.modelData.kind === "video" ? Theme.chatSendBlue
                                                                     : Theme.attachmentFile
                                    implicitWidth: 46; implicitHeight: 46; radius: 8
                                    clip: true
                                    color: Theme.withAlpha(kindColor, 0.18)
                                    Text {
                                        anchors.centerIn: parent
                                        visible: thumb.status !== Image.Ready
                                        text: recentRow.modelData.kind === "video" ? "\ud83c\udfac"
                                            : recentRow.modelData.kind === "audio" ? "\ud83c\udfb5" : "\ud83d\udcc4"
                                        font.pixelSize: 20
                                        color: parent.kindColor
                                    }
                                    Image {
                                        id: thumb
                                        anchors.fill: parent
                                        visible: status === Image.Ready
                                        source: recentRow.modelData.kind === "image" ? recentRow.modelData.url : ""
                                        sourceSize: Qt.size(92, 92)
                                        fillMode: Image.PreserveAspectCrop
                                        asynchronous: true
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        text: recentRow.modelData.name
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 13
                                        color: drawer._text
                                    }
                                    Text {
                                        text: drawer.recentFiles ? drawer.recentFiles.sizeText(recentRow.modelData.path) : ""
                                        font.pixelSize: 11
                                        color: drawer._muted
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
