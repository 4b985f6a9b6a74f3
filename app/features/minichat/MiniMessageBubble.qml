import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One mini chat message: the sender's label above a bubble whose content follows the kind:
// a picture (photo, GIF, sticker, meme), the audio card, the song card, or text. One's own message
// on its way says so under the bubble; one not sent offers Retry and Delete there.
Item {
    id: bubble

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property var message: ({})
    property bool isMine: false
    property string senderLabel

    signal retryRequested()
    signal deleteRequested()

    readonly property string kind: (message.message_type ?? "") !== "" ? message.message_type : "text"
    readonly property string messageText: message.message_text ?? ""
    readonly property string mediaUrl: message.media_url ?? ""
    readonly property var metadata: {
        const value = message.metadata;
        return value && typeof value === "object" && !Array.isArray(value) ? value : ({});
    }
    readonly property bool isPicture: ["photo", "gif", "sticker", "meme"].includes(kind)
    readonly property bool isMusic: kind === "music"
    readonly property bool isAudio: kind === "audio"
    readonly property real inset: isMusic ? 0 : (["photo", "gif", "meme"].includes(kind) ? 5 : 12)
    readonly property color textColor: isMine ? Theme.inkOnDark : Theme.text
    readonly property bool pending: message.__pending === true
    readonly property bool failed: message.__send_failed === true

    implicitHeight: column.implicitHeight + 10 + (status.visible ? status.implicitHeight + 4 : 0)
    // Read as one entry of the conversation: who, then what.
    Accessible.role: Accessible.ListItem
    Accessible.name: {
        const who = senderLabel !== "" ? senderLabel : (isMine ? "You" : "User");
        const what = kind === "text" ? messageText
                   : isPicture ? (kind === "photo" ? "Photo" : kind === "gif" ? "GIF"
                                  : kind === "sticker" ? "Sticker" : "Meme")
                   : isMusic ? "Song" : isAudio ? "Voice message" : messageText;
        return who + ": " + what + (failed ? ", not sent" : pending ? ", sending" : "");
    }

    ColumnLayout {
        id: column
        y: 5
        x: bubble.isMine ? bubble.width - width - 12 : 12
        width: Math.min(frame.implicitWidth, bubble.width * 0.76)
        spacing: 3

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            horizontalAlignment: bubble.isMine ? Text.AlignRight : Text.AlignLeft
            text: bubble.senderLabel !== "" ? bubble.senderLabel : (bubble.isMine ? "You" : "User")
            font.pixelSize: 11
            font.bold: true
            color: Theme.miniTextMuted
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Rectangle {
            id: frame
            objectName: "miniBubble_" + bubble.kind
            Layout.fillWidth: true
            implicitWidth: content.implicitWidth + 2 * bubble.inset
            implicitHeight: content.implicitHeight + 2 * bubble.inset
            radius: 20
            color: bubble.isMusic ? "transparent"
                 : bubble.isMine ? Theme.miniAccent : (Theme.card)
            border.width: !bubble.isMine && !bubble.isMusic ? 1 : 0
            border.color: Theme.hairline

            // The sender's bottom corner is the sharp one.
            Rectangle {
                visible: !bubble.isMusic
                width: 20
                height: 20
                anchors.bottom: parent.bottom
                x: bubble.isMine ? parent.width - width : 0
                color: parent.color
                border.width: parent.border.width
                border.color: parent.border.color
                radius: 6
                z: -1
            }

            Loader {
                id: content
                x: bubble.inset
                y: bubble.inset
                width: frame.width - 2 * bubble.inset
                sourceComponent: bubble.isPicture ? pictureContent
                               : bubble.isAudio ? audioContent
                               : bubble.isMusic ? musicContent : textContent
            }
        }
    }

    RowLayout {
        id: status
        objectName: "miniSendStatus"
        visible: bubble.pending || bubble.failed
        y: column.y + column.height + 4
        x: bubble.isMine ? bubble.width - width - 12 : 12
        spacing: 8

        Text {
            text: bubble.failed ? qsTr("! Not sent") : qsTr("Sending\u2026")
            font.pixelSize: 12
            color: bubble.failed ? Theme.warmRed : Theme.miniTextMuted
        }
        Button {
            objectName: "miniSendRetry"
            visible: bubble.failed
            flat: true
            text: qsTr("Retry")
            Accessible.name: qsTr("Retry sending")
            onClicked: bubble.retryRequested()
        }
        Button {
            objectName: "miniSendDelete"
            visible: bubble.failed
            flat: true
            text: qsTr("Delete")
            Accessible.name: qsTr("Delete unsent message")
            onClicked: bubble.deleteRequested()
        }
    }

    Component {
        id: textContent
        Text {
            text: bubble.messageText
            wrapMode: Text.Wrap
            color: bubble.textColor
            font.pixelSize: 15
        }
    }

    Component {
        id: pictureContent
        ColumnLayout {
            spacing: 6
            Rectangle {
                implicitWidth: 220
                implicitHeight: bubble.kind === "sticker" ? 170 : 220
                radius: 14
                color: "transparent"
                clip: true
                Image {
                    anchors.fill: parent
                    source: bubble.mediaUrl
                    sourceSize.width: parent.implicitWidth
                    sourceSize.height: parent.implicitHeight
                    asynchronous: true
                    fillMode: bubble.kind === "sticker" ? Image.PreserveAspectFit
                                                        : Image.PreserveAspectCrop
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.maximumWidth: 220
                visible: bubble.messageText !== ""
                         && !["Photo", "GIF", "Sticker", "Meme"].includes(bubble.messageText)
                text: bubble.messageText
                wrapMode: Text.Wrap
                color: bubble.textColor
                font.pixelSize: 14
            }
        }
    }

    Component {
        id: audioContent
        AudioMessage {
            services: bubble.services
            isMine: bubble.isMine
            title: "Audio"
            audioUrl: bubble.mediaUrl
        }
    }

    Component {
        id: musicContent
        MiniMusicBubble {
            title: bubble.metadata.title ?? bubble.messageText
            artist: bubble.metadata.artist ?? ""
            cover: bubble.metadata.cover ?? ""
            previewUrl: bubble.metadata.preview_url ?? bubble.mediaUrl
        }
    }
}
