import QtQuick
import QtQuick.Controls
import Korvantis

// A poll in the timeline. A poll with an id is loaded through the chat's polls (one load per
// poll id, shared by its bubbles): a spinner box while it loads, then the card with the live
// counts, whose tap opens the voting sheet. When the load fails the card shows what the row says
// (its option ids are placeholders), and its tap offers to load the poll again instead of a
// vote. A row without a poll id that holds a whole poll is a card that takes no tap; one that
// does not reads as a text message.
Item {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var row
    required property string messageText
    property real windowWidth: 390
    // The room the bubble has in its row; the card never takes more.
    property real maximumWidth: Infinity
    // The chat's ChatPolls; none: the row's own poll only.
    property var polls: null

    readonly property var _preview: BubbleRules.pollPreview(row)
    readonly property string _pollId: _preview.poll.id
    // At most 450 on wide windows, else 85 % of the window; within the room it has.
    readonly property real _width: Math.min(windowWidth >= 768 ? 450 : windowWidth * 0.85,
                                            maximumWidth)
    property var _state: ({ status: "failed" })
    readonly property bool _loading: _pollId !== "" && _state.status === "loading"
    readonly property bool _loaded: _pollId !== "" && _state.status === "loaded"

    function _readState() {
        _state = polls && _pollId !== "" ? polls.pollState(_pollId) : ({ status: "failed" });
    }
    function _openSheet() {
        // Without a poll id, or without the chat's polls, there is nothing to vote on or load.
        if (_pollId === "" || !polls)
            return;
        // Hung on what outlives the bubble (a recycled delegate): its pane, else the overlay.
        sheetComponent.createObject(LayoutMetrics.paneOf(root) ?? root.Overlay.overlay, {
            pollView: _loaded ? _state.view : _preview,
            failed: !_loaded,
        }).open();
    }

    Component.onCompleted: _readState()
    onPollsChanged: _readState()
    on_PollIdChanged: _readState()

    Connections {
        target: root.polls
        function onPollChanged(pollId) {
            if (pollId === root._pollId)
                root._readState();
        }
    }

    implicitWidth: _preview.shows_as_text ? text.implicitWidth
                                          : _loading ? loadingBox.width : _width
    implicitHeight: _preview.shows_as_text ? text.implicitHeight
                                           : _loading ? loadingBox.height : card.implicitHeight

    TextBubble {
        id: text
        services: root.services
        visible: root._preview.shows_as_text
        text: root._preview.shows_as_text ? root.messageText : ""
        mine: false
        maximumWidth: root.windowWidth * 0.76
    }

    Rectangle {
        id: loadingBox
        objectName: "pollLoading"
        visible: root._loading
        width: Math.min(root.windowWidth >= 768 ? 450 : Math.min(300, root.windowWidth * 0.85),
                        root.maximumWidth)
        height: 100
        radius: 16
        color: Theme.pollCard
        border.width: 1
        border.color: Theme.pollCardBorder
        BusyIndicator {
            anchors.centerIn: parent
            running: root._loading
            Accessible.name: "Loading poll"
        }
    }

    PollCard {
        id: card
        services: root.services
        objectName: "pollCard"
        visible: !root._preview.shows_as_text && !root._loading
        width: root._width
        pollView: root._loaded ? root._state.view : root._preview
        windowWidth: root.windowWidth
        onTapped: root._openSheet()
    }

    Component {
        id: sheetComponent
        PollSheet {
            onVoteRequested: (optionId) => root.polls.vote(root._pollId, optionId)
            onReloadRequested: root.polls.reload(root._pollId)
        }
    }
}
