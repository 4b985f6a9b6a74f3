import QtQuick
import Korvantis

// A poll in the timeline, drawn from the row's own question and options. Their option ids are
// placeholders, so this card takes no vote: a tap asks the chat to load the poll. A row without
// a whole poll reads as a text message.
Item {
    id: root

    property bool isLight: true
    required property var row
    required property string messageText
    property real windowWidth: 390

    readonly property var _preview: BubbleRules.pollPreview(row)
    // At most 450 on wide windows, else 85 % of the window.
    readonly property real _width: windowWidth >= 768 ? 450 : windowWidth * 0.85

    signal pollRequested(string pollId)

    implicitWidth: _preview.shows_as_text ? text.implicitWidth : _width
    implicitHeight: _preview.shows_as_text ? text.implicitHeight : card.implicitHeight

    TextBubble {
        id: text
        visible: root._preview.shows_as_text
        isLight: root.isLight
        text: root._preview.shows_as_text ? root.messageText : ""
        mine: false
        maximumWidth: root.windowWidth * 0.76
    }

    PollCard {
        id: card
        objectName: "pollCard"
        visible: !root._preview.shows_as_text
        width: root._width
        pollView: root._preview
        windowWidth: root.windowWidth
        onTapped: {
            if (root._preview.poll.id !== "")
                root.pollRequested(root._preview.poll.id);
        }
    }
}
