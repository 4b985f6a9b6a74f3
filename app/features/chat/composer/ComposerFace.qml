import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The composer area's faces: waiting while the permission is checked, and the blocked face with
// its fixed texts when sending is refused, else the writing face (Composer).
Rectangle {
    id: face

    required property var permission
    property var composer: null
    // The chat's AttachmentFlows, handed to the writing face.
    property var attachments: null

    signal send()
    signal snackRequested(string text, int durationMs)
    // The writing face's field takes the focus (a reply chosen elsewhere).
    function focusField() { writer.focusField(); }
    signal flowRequested(string key)
    signal replyJumpRequested(string messageId)

    readonly property bool _checked: permission !== null && permission.checked
    readonly property bool _blocked: _checked && !permission.canSendMessages
    readonly property var _face: permission !== null ? permission.blockedFace : ({})
    readonly property var _icons: ({
        logout: "\u21aa", notifications_off: "\ud83d\udd15", admin_shield: "\ud83d\udee1",
        lock: "\ud83d\udd12"
    })

    implicitHeight: row.implicitHeight + 24
    color: Theme.sheetBackground
    border.width: Theme.isDark ? 0 : 1
    border.color: Theme.lightGrey

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        // Until the permission is known: the bar in its place, locked, that takes nothing.
        Rectangle {
            objectName: "composerWaiting"
            visible: !face._checked
            Layout.fillWidth: true
            implicitHeight: 52
            radius: height / 2
            color: Theme.composerField
            opacity: 0.6
            Accessible.role: Accessible.StaticText
            Accessible.name: waitingHint.text
            Accessible.description: "Checking whether you can send messages"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10
                PathIcon {
                    path: Icons.lock_clock
                    size: 22
                    color: Theme.chatTextMuted
                }
                Text {
                    id: waitingHint
                    Layout.fillWidth: true
                    text: "Write a message..."
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: Theme.chatTextMuted
                }
            }
        }

        Text {
            visible: face._blocked
            text: face._icons[face._face.icon] ?? ""
            font.pixelSize: 22
        }
        ColumnLayout {
            visible: face._blocked
            Layout.fillWidth: true
            spacing: 2
            // Why the composer is gone, in the readers' tree as one notice.
            Accessible.role: Accessible.StaticText
            Accessible.name: face._face.title ?? ""
            Accessible.description: face._face.explanation ?? ""
            Text {
                objectName: "composerBlockedTitle"
                Layout.fillWidth: true
                text: face._face.title ?? ""
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.Wrap
                color: Theme.ink
            }
            Text {
                Layout.fillWidth: true
                text: face._face.explanation ?? ""
                font.pixelSize: 12
                wrapMode: Text.Wrap
                color: Theme.chatTextMuted
            }
        }

        Composer {
            id: writer
            visible: face._checked && !face._blocked && face.composer !== null
            Layout.fillWidth: true
            composer: face.composer
            attachments: face.attachments
            onSend: face.send()
            onSnackRequested: (text, durationMs) => face.snackRequested(text, durationMs)
            onFlowRequested: key => face.flowRequested(key)
            onReplyJumpRequested: messageId => face.replyJumpRequested(messageId)
        }
    }
}
