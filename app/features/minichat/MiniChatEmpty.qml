import QtQuick
import QtQuick.Layouts
import Korvantis

// What an empty mini chat shows: the looping mini-chat animation, the title and a hint.
Item {
    id: empty

    property color titleColor: Theme.miniText
    property color textColor: "gray"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 8

        // The animation paints at its file's size, so it is scaled into 210 x 210.
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 210
            implicitHeight: 210
            // Made only while shown: a hidden empty state costs nothing.
            Loader {
                anchors.centerIn: parent
                active: empty.visible
                sourceComponent: LoopingAnimation {
                    scale: 210 / 80
                    source: "qrc:/korvantis/assets/animations/minichat.json"
                    // Still while the window is minimised or left alone.
                    shown: Window.visibility !== Window.Hidden
                           && Window.visibility !== Window.Minimized
                           && !UserActivity.resting
                }
            }
        }
        ReadingText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Mini-chat")
            font.pixelSize: 24
            font.bold: true
            color: empty.titleColor
        }
        ReadingText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Send a small message, GIF, sticker, meme, music, photo or audio.")
            font.pixelSize: 13
            color: empty.textColor
        }
    }
}
