import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The inside of a saved message's card: its picture, the type chip with the community and the
// remove button, the text or the voice line, and the sender with the time.
ColumnLayout {
    id: body

    property string style: "text"
    property string chip
    property string community
    property string message
    property string media
    property bool voiceLine: false
    property string sender
    property string time
    property color tint: Theme.savedText

    signal unsaveRequested()

    spacing: 0

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: picture.status === Image.Error ? Ui.h(80) : Ui.h(140)
        visible: body.media !== ""
        clip: true
        Image {
            id: picture
            anchors.fill: parent
            source: body.media
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            sourceSize.width: width
            visible: status === Image.Ready
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: picture.status === Image.Loading
            running: visible
            Accessible.name: "Loading picture"
            width: Ui.w(28)
            height: width
        }
        OptionsIcon {
            anchors.centerIn: parent
            visible: picture.status === Image.Error
            name: "broken_image"
            size: Ui.w(28)
            color: Theme.savedInkMuted
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.margins: Ui.w(12)
        spacing: Ui.h(8)

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(8)
            Rectangle {
                implicitWidth: chipRow.implicitWidth + Ui.w(12)
                implicitHeight: chipRow.implicitHeight + Ui.h(6)
                radius: Ui.r(8)
                color: Theme.withAlpha(body.tint, 0.15)
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: Ui.w(4)
                    OptionsIcon { name: body.style; size: Ui.w(14); color: body.tint }
                    ReadingText {
                        text: body.chip
                        color: body.tint
                        font.pixelSize: Ui.sp(11)
                        font.weight: Font.Bold
                    }
                }
            }
            ReadingText {
                Layout.fillWidth: true
                text: body.community
                color: Theme.savedInkMuted
                font.pixelSize: Ui.sp(13)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            IconButton {
                objectName: "unsaveButton"
                padding: 6
                size: Ui.w(22) + 12
                Accessible.name: "Remove from saved"
                contentItem: OptionsIcon { name: "bookmark_remove"; size: Ui.w(22); color: Theme.inkOnDark }
                onClicked: body.unsaveRequested()
            }
        }
        ReadingText {
            Layout.fillWidth: true
            visible: body.message !== ""
            text: body.message
            color: Theme.inkOnDark
            font.pixelSize: Ui.sp(14)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            visible: body.voiceLine
            spacing: Ui.w(6)
            OptionsIcon { name: "voice"; size: Ui.w(18); color: Theme.savedVoice }
            ReadingText { text: "Voice message"; color: Theme.inkOnDark; font.pixelSize: Ui.sp(14) }
        }
        ReadingText {
            Layout.fillWidth: true
            text: body.sender + " · " + body.time
            color: Theme.savedInkMuted
            font.pixelSize: Ui.sp(12)
            elide: Text.ElideRight
        }
    }
}
