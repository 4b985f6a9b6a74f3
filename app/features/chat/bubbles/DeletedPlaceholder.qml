import QtQuick
import Korvantis

// A message withdrawn for everyone: a centred pill with the fixed text the row carries. It has
// no header, reactions or gestures.
Item {
    id: root

    required property string messageText

    width: ListView.view ? ListView.view.width - 36 : 360
    implicitHeight: pill.height + 10

    Rectangle {
        id: pill
        objectName: "deletedPill"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 5
        width: Math.min(parent.width, label.implicitWidth + 24)
        height: label.implicitHeight + 10
        radius: height / 2
        color: Theme.deletedPill
        ReadingText {
            id: label
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.messageText
            font.pixelSize: 12
            font.italic: true
            color: Theme.chatTextMuted
        }
    }
}
