import QtQuick
import QtQuick.Layouts
import Korvantis

// The frame every message bubble stands in: the sender header (hidden when the row continues
// the sender's group of the minute), the forwarded label, the reply chip, the content, and the
// time. Own rows stand on the right. A right click or a long press asks for the message's
// actions; a drag to the right (mouse or touch) asks to reply; in selection mode a tap toggles
// the selection.
Item {
    id: frame

    property var chat: null
    // Set by the list while the message is selected or highlighted.
    property bool selected: false
    property bool highlighted: false

    required property var row
    required property string messageId
    required property string kind
    required property string senderId
    required property string messageType
    required property var createdAt
    required property bool isPending
    required property bool grouped
    required property string replyPreview
    required property bool isForwarded
    required property bool showThreadRow

    // The kind's content view.
    default property alias content: slot.data

    readonly property string me: chat !== null ? chat.me : ""
    readonly property bool isMine: senderId !== "" && senderId.toLowerCase() === me.toLowerCase()
    readonly property bool showAsMine: BubbleRules.showAsMine(senderId, me, messageType)
    readonly property string senderName: {
        if (showAsMine)
            return "You";
        const senders = chat !== null ? chat.senders : null;
        if (senders === null || senders === undefined)
            return "Sender";
        senders.revision;
        return senders.senderDisplayName(row, "Sender");
    }
    readonly property string avatarUrl: {
        const senders = chat !== null ? chat.senders : null;
        if (senders === null || senders === undefined)
            return "";
        senders.revision;
        return senders.senderAvatarUrl(row);
    }
    readonly property bool senderVerified: {
        const senders = chat !== null ? chat.senders : null;
        if (showAsMine || senders === null || senders === undefined)
            return false;
        senders.revision;
        return senders.isVerifiedPartner(senderId);
    }
    readonly property real contentWidth: Math.max(120, width * 0.76)
    readonly property color _muted: Theme.inkMuted

    signal actionsRequested(var row)
    signal replyRequested(var row)
    signal selectionToggled(string messageId)
    signal replyChipTapped(string messageId)
    signal threadRequested(var row)

    width: ListView.view ? ListView.view.width - 36 : 360
    // A row the list sets aside for reuse stays in it unseen: hidden, nothing in it animates,
    // and shown again, its decorations play as it comes into view.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true
    implicitHeight: column.implicitHeight + 6

    Accessible.role: Accessible.ListItem
    Accessible.name: (showAsMine ? "You" : senderName) + ", " + timeLabel.text
    // A row is a Tab stop: the Menu key and Shift+F10 open its actions, as a right-click does.
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
            frame.actionsRequested(frame.row);
            event.accepted = true;
        }
    }

    // Behind the row while it is dragged to the right.
    Text {
        anchors.verticalCenter: column.verticalCenter
        x: 4
        visible: column.x > 8
        opacity: Math.min(1, column.x / 64)
        text: "\u21b6"
        font.pixelSize: 20
        color: Theme.chatLink
    }

    ColumnLayout {
        id: column
        y: 3
        width: parent.width
        spacing: 3

        Rectangle {
            objectName: "highlightPill"
            visible: frame.highlighted
            Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
            implicitWidth: highlightLabel.implicitWidth + 16
            implicitHeight: highlightLabel.implicitHeight + 6
            radius: height / 2
            color: Theme.chosen
            Text {
                id: highlightLabel
                anchors.centerIn: parent
                text: "Highlighted"
                font.pixelSize: 10
                font.bold: true
                color: Theme.inkOnDark
            }
        }

        Row {
            objectName: "senderLine"
            visible: !frame.grouped
            Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
            spacing: 6
            layoutDirection: frame.showAsMine ? Qt.RightToLeft : Qt.LeftToRight

            // The sender's picture, 20 across; a grey circle with a person while there is none.
            Rectangle {
                width: 20
                height: 20
                radius: 10
                color: Theme.chatIconMuted
                Text {
                    anchors.centerIn: parent
                    visible: !avatar.ready
                    text: "\u{1f464}"
                    font.pixelSize: 11
                    color: Theme.inkOnDark
                }
                // A clip cuts square: the picture draws its own disc.
                RoundPicture {
                    id: avatar
                    anchors.fill: parent
                    source: BubbleRules.loadable(frame.avatarUrl, false)
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, frame.contentWidth - 46)
                text: frame.senderName
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.Medium
                color: frame._muted
            }
            Rectangle {
                objectName: "senderVerifiedBadge"
                visible: frame.senderVerified
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 7
                color: Theme.systemBlue
                Accessible.role: Accessible.Graphic
                Accessible.name: "Verified partner"
                Text {
                    anchors.centerIn: parent
                    text: "\u2713"
                    font.pixelSize: 9
                    font.bold: true
                    color: Theme.inkOnDark
                }
            }
        }

        Rectangle {
            id: box
            Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
            implicitWidth: Math.min(frame.width, inner.implicitWidth + 8)
            implicitHeight: inner.implicitHeight + 8
            radius: 16
            color: frame.selected ? Theme.chatSelection : "transparent"
            border.width: frame.selected || frame.highlighted ? 1.5 : 0
            border.color: Theme.chosen
            opacity: frame.isPending ? 0.65 : 1

            ColumnLayout {
                id: inner
                x: 4
                y: 4
                spacing: 4

                RowLayout {
                    visible: frame.isForwarded
                    Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
                    spacing: 4
                    Text { text: "\u21b7"; font.pixelSize: 11; color: frame._muted }
                    Text {
                        text: "Forwarded message"
                        font.pixelSize: 11
                        font.italic: true
                        color: frame._muted
                    }
                }

                Rectangle {
                    objectName: "replyChip"
                    visible: frame.replyPreview !== ""
                    Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
                    implicitWidth: Math.min(frame.width * 0.72, replyText.implicitWidth + 18)
                    implicitHeight: replyText.implicitHeight + 8
                    radius: 6
                    color: Theme.deletedPill
                    Accessible.role: Accessible.Button
                    Accessible.name: "Replying to: " + frame.replyPreview
                    Accessible.onPressAction: _showReplied()
                    activeFocusOnTab: true
                    function _showReplied() {
                        const target = frame.row.reply_to_message_id;
                        if (target !== undefined && target !== null && String(target) !== "")
                            frame.replyChipTapped(String(target));
                    }
                    Rectangle {
                        width: 3
                        height: parent.height - 6
                        x: 4
                        y: 3
                        radius: 1.5
                        color: frame.isMine ? Theme.danger : Theme.chosen
                    }
                    Text {
                        id: replyText
                        x: 12
                        width: parent.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: frame.replyPreview
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: frame._muted
                    }
                    TapHandler { onTapped: parent._showReplied() }
                }

                Item {
                    id: slot
                    Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
                    implicitWidth: childrenRect.width
                    implicitHeight: childrenRect.height
                }

                // One's own message whose send failed, of any kind: Retry and Delete.
                SendFailedStrip {
                    visible: frame.row.__send_failed === true
                    Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
                    onRetryRequested: if (frame.chat) frame.chat.retryUnsent(frame.messageId)
                    onDeleteRequested: if (frame.chat) frame.chat.deleteUnsent(frame.messageId)
                }

                Row {
                    objectName: "threadRow"
                    visible: frame.showThreadRow
                    Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
                    spacing: 8
                    Rectangle {
                        width: threadLabel.implicitWidth + 20
                        height: 28
                        radius: 14
                        color: Theme.chatLinkSoft
                        Accessible.role: Accessible.Button
                        Accessible.name: "Thread"
                        Accessible.onPressAction: frame.threadRequested(frame.row)
                        activeFocusOnTab: true
                        Text {
                            id: threadLabel
                            anchors.centerIn: parent
                            text: "\u{1f4ac}\u{1f464}  Thread  \u203a"
                            font.pixelSize: 12
                            font.bold: true
                            color: Theme.chatLink
                        }
                        TapHandler { onTapped: frame.threadRequested(frame.row) }
                    }
                    Rectangle {
                        width: 28
                        height: 28
                        radius: 14
                        color: Theme.chatLinkSoft
                        Accessible.role: Accessible.Button
                        Accessible.name: "Reply"
                        Accessible.onPressAction: frame.replyRequested(frame.row)
                        activeFocusOnTab: true
                        Text {
                            anchors.centerIn: parent
                            text: "\u21b6"
                            font.pixelSize: 14
                            color: Theme.chatLink
                        }
                        TapHandler { onTapped: frame.replyRequested(frame.row) }
                    }
                }

                Text {
                    id: timeLabel
                    Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
                    text: frame.createdAt && !isNaN(frame.createdAt)
                          ? Qt.formatTime(frame.createdAt, "HH:mm") : ""
                    visible: text !== ""
                    font.pixelSize: 10
                    color: Theme.chatTextMuted
                }
            }

            TapHandler {
                enabled: frame.chat !== null && frame.chat.selectionMode === true
                onTapped: frame.selectionToggled(frame.messageId)
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onLongPressed: frame.actionsRequested(frame.row)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: frame.actionsRequested(frame.row)
            }
        }

        ReactionBar {
            Layout.alignment: frame.showAsMine ? Qt.AlignRight : Qt.AlignLeft
            // A Flow lays out within the width it is given: given none it stacks every pill.
            Layout.preferredWidth: frame.contentWidth
            store: frame.chat !== null && frame.chat.reactions ? frame.chat.reactions : null
            messageId: frame.messageId
            mine: frame.showAsMine
        }
    }

    // Swipe to reply: the row follows the drag to the right and springs back.
    DragHandler {
        id: swipe
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onTranslationChanged: column.x = Math.max(0, Math.min(96, translation.x))
        onActiveChanged: {
            if (active)
                return;
            if (column.x >= 64)
                frame.replyRequested(frame.row);
            column.x = 0;
        }
    }
    Behavior on opacity { NumberAnimation { duration: 120 } }
}
