import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The picked files full-screen before they go out: one page per file, a caption, and send.
// It sends nothing itself: it asks with the trimmed caption, or closes with nothing.
Rectangle {
    id: screen

    // Local paths, in pick order (at least one).
    required property var files
    property string title: ""

    signal closeRequested()
    // The caption, trimmed ("" for none); the opener sends and closes.
    signal sendRequested(string caption)

    RecentFiles { id: fileRules }

    readonly property color _secondary: Theme.attachmentTextSecondary

    function _send() {
        screen.sendRequested(caption.text.trim());
        screen.closeRequested();
    }

    objectName: "attachmentPreSendScreen"
    color: Theme.attachmentPreSendPage
    focus: true
    Keys.onEscapePressed: screen.closeRequested()

    component RoundButton: IconButton {
        id: round
        property string glyph
        implicitWidth: size
        implicitHeight: size
        contentItem: Text {
            text: round.glyph
            color: Theme.inkOnDark
            font.pixelSize: round.size * 0.45
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The tile of a file shown without its picture.
    component FileTile: ColumnLayout {
        id: tile
        required property string path
        property bool large: false
        readonly property bool audio: fileRules.kindOf(path) === "audio"
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: tile.large ? 116 : 96
            implicitHeight: implicitWidth
            radius: 26
            color: tile.audio ? Theme.attachmentAudio : Theme.attachmentFile
            Text {
                anchors.centerIn: parent
                text: tile.audio ? "\ud83c\udfb5" : "\ud83d\udcc4"
                font.pixelSize: tile.large ? 58 : 48
                color: Theme.inkOnDark
            }
        }
        ReadingText {
            Layout.topMargin: 18
            Layout.fillWidth: true
            Layout.leftMargin: 34
            Layout.rightMargin: 34
            text: fileRules.baseName(tile.path)
            color: Theme.inkOnDark
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        ReadingText {
            Layout.topMargin: 6
            Layout.alignment: Qt.AlignHCenter
            text: fileRules.extensionLabel(tile.path)
            color: screen._secondary
            font.bold: true
            font.letterSpacing: 1.5
            font.pixelSize: 12
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            RoundButton {
                objectName: "preSendBack"
                glyph: "\u2190"
                Accessible.name: "Back"
                onClicked: screen.closeRequested()
            }
            ReadingText {
                Layout.fillWidth: true
                text: screen.title
                color: Theme.inkOnDark
                font.bold: true
                font.pixelSize: 17
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "preSendCount"
                visible: screen.files.length > 1
                implicitWidth: 36; implicitHeight: 36; radius: 18
                color: "transparent"
                border.color: Theme.inkOnDark
                border.width: 1.5
                ReadingText {
                    anchors.centerIn: parent
                    text: screen.files.length
                    color: Theme.inkOnDark
                    font.bold: true
                }
            }
            RoundButton {
                objectName: "preSendCheck"
                glyph: "\u2713"
                fill: Theme.chatSendBlue
                Accessible.name: "Done"
                onClicked: screen._send()
            }
        }

        SwipeView {
            id: pager
            objectName: "preSendPager"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Repeater {
                model: screen.files
                delegate: Item {
                    id: page
                    required property string modelData
                    readonly property string kind: fileRules.kindOf(modelData)
                    Image {
                        id: picture
                        anchors.fill: parent
                        visible: page.kind === "image" && status === Image.Ready
                        source: page.kind === "image"
                                ? "file://" + page.modelData.split("/").map(encodeURIComponent).join("/")
                                : ""
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        Accessible.name: fileRules.baseName(page.modelData)
                    }
                    FileTile {
                        anchors.centerIn: parent
                        width: parent.width
                        visible: !picture.visible
                        path: page.modelData
                        large: page.kind === "video" || page.kind === "audio"
                    }
                    Rectangle {
                        objectName: "videoPlayMark"
                        visible: page.kind === "video"
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: -40
                        width: 72; height: 72; radius: 36
                        color: Theme.attachmentTileShade
                        border.color: Theme.onDarkTextMuted
                        border.width: 1.5
                        Text { anchors.centerIn: parent; text: "\u25ba"; color: Theme.inkOnDark; font.pixelSize: 34 }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                // One to five lines; longer captions scroll.
                implicitHeight: Math.min(Math.max(48, caption.implicitHeight + 12), 5 * 20 + 24)
                radius: 24
                color: Theme.chatFieldBackground
                ScrollView {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    TextArea {
                        id: caption
                        objectName: "preSendCaption"
                        placeholderText: "Add a caption..."
                        placeholderTextColor: screen._secondary
                        Accessible.name: "Caption"
                        wrapMode: TextEdit.Wrap
                        background: null
                        color: Theme.ink
                    }
                }
            }
            RoundButton {
                objectName: "preSendSend"
                size: 56
                glyph: "\u27a4"
                fill: Theme.chatSendBlue
                Accessible.name: "Send"
                onClicked: screen._send()
            }
        }

        // The editing tools' pill: decoration only, no tool reacts to taps.
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: tools.implicitWidth + 28
            implicitHeight: 40
            radius: 20
            color: Theme.onDarkHover
            Row {
                id: tools
                anchors.centerIn: parent
                spacing: 22
                Repeater {
                    model: ["\u27f3", "\ud83d\udd8c", "HD", "\u26ed"]
                    Text {
                        required property string modelData
                        required property int index
                        text: modelData
                        // Words for the signs, for screen readers.
                        Accessible.name: ["Rotate", "Draw", "HD quality", "Settings"][index]
                        color: Theme.inkOnDark
                        font.pixelSize: 16
                        font.bold: true
                    }
                }
            }
        }
    }
}
