import QtQuick
import QtQuick.Layouts
import Korvantis

// One timeline row, plainly drawn: a system event as a centred line, a withdrawn message as its
// placeholder, any other message as a bubble with its sender, text and time.
Item {
    id: bubble

    required property var chat
    property bool isLight: true

    required property var row
    required property string kind
    required property string senderId
    required property string messageText
    required property string messageType
    required property var createdAt
    required property bool isPending
    required property string systemText

    readonly property bool _mine: senderId !== "" && senderId === chat.me
    readonly property string _senderName: {
        const senders = chat.senders;
        if (senders === null)
            return "Member";
        senders.revision;
        return senders.senderDisplayName(row, "Member");
    }
    readonly property string _body: messageText !== "" ? messageText
                                                         : "[" + (messageType || kind) + "]"

    implicitHeight: kind === "system" ? systemLine.implicitHeight + 12 : card.implicitHeight + 8

    Text {
        id: systemLine
        visible: bubble.kind === "system"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width)
        y: 6
        text: bubble.systemText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 12
        color: "#8a8f98"
    }

    Rectangle {
        id: card
        visible: bubble.kind !== "system"
        y: 4
        x: bubble._mine ? parent.width - width : 0
        width: Math.min(parent.width * 0.78, Math.max(content.implicitWidth, 60) + 24)
        implicitHeight: content.implicitHeight + 16
        radius: 14
        opacity: bubble.isPending ? 0.6 : 1
        color: bubble._mine ? (bubble.isLight ? "#dfe3ff" : "#2a2f57")
                            : (bubble.isLight ? "white" : "#1a1d24")
        border.width: bubble.isLight ? 1 : 0
        border.color: "#e5e7eb"

        ColumnLayout {
            id: content
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 2
            Text {
                visible: !bubble._mine
                text: bubble._senderName
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: bubble.isLight ? "#4e5cff" : "#8ca7ff"
                elide: Text.ElideRight
                Layout.maximumWidth: bubble.width * 0.78 - 24
            }
            Text {
                text: bubble._body
                wrapMode: Text.Wrap
                Layout.maximumWidth: bubble.width * 0.78 - 24
                Layout.fillWidth: true
                font.pixelSize: 14
                font.italic: bubble.kind === "deleted"
                color: bubble.kind === "deleted" ? "#8a8f98"
                                                 : (bubble.isLight ? "#111318" : "white")
            }
            Text {
                Layout.alignment: Qt.AlignRight
                text: bubble.createdAt && !isNaN(bubble.createdAt)
                      ? Qt.formatTime(bubble.createdAt, "HH:mm") : ""
                font.pixelSize: 10
                color: "#8a8f98"
            }
        }
    }
}
