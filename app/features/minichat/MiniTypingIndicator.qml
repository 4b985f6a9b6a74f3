import QtQuick
import Korvantis

// The peer's typing line: the dots in a small box, then "<name> is typing…".
Row {
    id: indicator

    property string username
    property color color: "gray"

    spacing: 8
    // Said by screen readers as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: indicator.username + qsTr(" is typing…")

    Rectangle {
        width: dots.implicitWidth + 16
        height: 20
        radius: 10
        color: Theme.miniTypingBackground
        TypingDots {
            id: dots
            anchors.centerIn: parent
        }
    }
    Text {
        objectName: "miniChatTypingLine"
        anchors.verticalCenter: parent.verticalCenter
        text: indicator.username + qsTr(" is typing…")
        color: indicator.color
        font.pixelSize: 12
    }
}
