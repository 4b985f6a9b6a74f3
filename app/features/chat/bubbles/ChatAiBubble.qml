import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Where an assistant reply stands in the chat: a badge naming the assistant and a bubble with
// the reply, its picture and its time. Everything is optional; built bare it shows the badge and
// a waiting bubble.
Item {
    id: bubble

    objectName: "chatAiBubble"

    property string text: ""
    property string imageUrl: ""
    property string timeLabel: ""

    readonly property color _main: Theme.text

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 8

    Accessible.role: Accessible.StaticText
    Accessible.name: "Assistant reply" + (text.length > 0 ? ": " + text : "")

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        spacing: 6

        RowLayout {
            spacing: 8
            Rectangle {
                width: 26
                height: 26
                radius: 13
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.chatViolet }
                    GradientStop { position: 1; color: Theme.chatAiCyan }
                }
                Label {
                    anchors.centerIn: parent
                    text: "AI"
                    color: Theme.inkOnDark
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Label {
                text: "Assistant"
                color: bubble._main
                font.pixelSize: 13
                font.bold: true
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.maximumWidth: Math.max(0, bubble.width - 8)
            implicitHeight: inner.implicitHeight + 24
            radius: 16
            color: Theme.chatAiBubble
            border.width: 1
            border.color: Theme.chatAiBubbleBorder

            ColumnLayout {
                id: inner
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 8

                Label {
                    objectName: "replyText"
                    Layout.fillWidth: true
                    visible: bubble.text.length > 0
                    text: bubble.text
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: bubble._main
                    font.pixelSize: 15
                }
                Label {
                    Layout.fillWidth: true
                    visible: bubble.text.length === 0 && bubble.imageUrl.length === 0
                    text: "…"
                    color: bubble._main
                    opacity: 0.6
                    font.pixelSize: 15
                }
                Image {
                    objectName: "replyImage"
                    Layout.fillWidth: true
                    Layout.preferredHeight: visible ? width * 0.75 : 0
                    visible: bubble.imageUrl.length > 0
                    source: bubble.imageUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    Accessible.name: "Assistant image"
                }
                Label {
                    Layout.alignment: Qt.AlignRight
                    visible: bubble.timeLabel.length > 0
                    text: bubble.timeLabel
                    color: bubble._main
                    opacity: 0.5
                    font.pixelSize: 11
                }
            }
        }
    }
}
