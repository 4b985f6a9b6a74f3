import QtQuick
import Korvantis

// An assistant reply: the text, picture and time its payload carries, in the assistant's bubble.
ChatAiBubble {
    id: root

    required property var row
    property bool ownPendingCopy: false

    readonly property var _reply: BubbleRules.assistantReply(row)

    text: _reply.text
    imageUrl: BubbleRules.loadable(_reply.imageUrl, false).toString()
    timeLabel: _reply.timeLabel
}
