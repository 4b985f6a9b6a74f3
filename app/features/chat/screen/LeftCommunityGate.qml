import QtQuick
import Korvantis
import QtQuick.Layouts

// What a person who left the community sees in place of the chat.
Item {
    id: gate


    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 56
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 76
            implicitHeight: 76
            radius: 38
            color: Theme.leftGateCard
            Text {
                anchors.centerIn: parent
                text: "\u21b7"
                font.pixelSize: 34
                color: Theme.ink
            }
        }
        ReadingText {
            Layout.topMargin: 18
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "You left this community"
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            color: Theme.ink
        }
        ReadingText {
            Layout.topMargin: 8
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.4
            text: "Chats are hidden because you are no longer a member. You can rejoin or send a "
                  + "request after 10 minutes."
            font.pixelSize: 13
            color: Theme.chatTextMuted
        }
    }
}
