import QtQuick
import QtQuick.Controls
import Korvantis

// The timeline, oldest at the top and newest at the bottom, with a date divider above the first
// message of each local day. It opens at the newest end, loads older pages near the old end
// (rows added there leave the rows in view in place), and offers "scroll to bottom" when the
// reader is more than 120 px away from the newest message.
Item {
    id: list

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var chat

    signal threadRequested(var row)
    signal mediaRequested(var row, var urls, int index)
    // A text for the chat's snack bar.
    signal snackRequested(string text, bool isError, int durationMs)
    // A page to push over the chat.
    signal pageRequested(url page, var properties)
    // The community's editor of its "name" or "photo", from the card at the history's start.
    signal communityEditRequested(string part)

    readonly property var _timeline: chat.timeline
    readonly property bool _monetized: chat.permission !== null
                                       && chat.permission.inCommunityMonetizationEnabled
    property bool initialPositioned: false
    // Set by the view's movement, not by a binding, so that the button keeps its state while
    // nothing scrolls.
    property bool showScrollToBottom: false
    // Holds the newest end in view while the rows' heights settle after a positioning, until the
    // reader scrolls.
    property bool _stickToEnd: false
    // The reader's place is the newest end: set by positionings and by the reader's own
    // scrolling, never by rows growing, so a tall row arriving at the end is still followed.
    property bool _followsEnd: true

    // The bubbles' requests, for the screen to answer.
    signal actionsRequested(var row)
    signal replyRequested(var row)
    signal selectionToggled(string messageId)
    signal jumpRequested(string messageId)
    signal linksRequested(var links)
    // "Edit Text" in the full-text viewer of one's own message.
    signal editRequested(var row)

    function distanceFromNewestEnd() {
        return view.contentHeight + view.originY - view.contentY - view.height;
    }
    function isNearBottom() {
        return distanceFromNewestEnd() <= 120;
    }
    // After the next frame (a row just added is laid out by then): glides to the newest end in
    // 220 ms, unless, without force, the reader is away from it.
    function scrollToBottom(force) {
        Qt.callLater(() => {
            if (!force && !_followsEnd && !isNearBottom())
                return;
            _glideToEnd();
        });
    }
    function _glideToEnd() {
        list._followsEnd = true;
        list._endLanding();
        jumpAnimation.stop();
        endAnimation.stop();
        const from = view.contentY;
        view.positionViewAtEnd();
        const to = view.contentY;
        if (Math.abs(to - from) < 1)
            return;
        view.contentY = from;
        endAnimation.from = from;
        endAnimation.to = to;
        endAnimation.start();
    }
    function _onMoved() {
        const show = view.contentHeight > view.height && !isNearBottom();
        if (show !== showScrollToBottom)
            showScrollToBottom = show;
        if (initialPositioned && _timeline !== null && _timeline.hasMoreOlder
                && !_timeline.loadingOlder && view.contentY - view.originY <= 140)
            _timeline.requestOlder();
    }

    // The contentY that shows the row at `index` where a jump leaves it: a fifth of the free
    // height below the top edge. Positions the list on the row to have it made.
    function _jumpTarget(index) {
        view.positionViewAtIndex(index, ListView.Beginning);
        const item = view.itemAtIndex(index);
        if (item === null)
            return view.contentY;
        return BubbleRules.jumpContentY(item.y, item.height, view.height,
                                        view.originY - view.topMargin,
                                        view.originY + view.contentHeight + view.bottomMargin
                                        - view.height);
    }

    // Brings a loaded message into view (a jump), gliding there from where the list stands.
    function bringIntoView(messageId) {
        const index = list.chat.messages.indexOfId(messageId);
        if (index < 0)
            return;
        list._stickToEnd = false;
        list._followsEnd = false;
        list._endLanding();
        jumpAnimation.stop();
        endAnimation.stop();
        jumpAnimation.messageId = messageId;
        const from = view.contentY;
        const to = list._jumpTarget(index);
        view.contentY = from;
        jumpAnimation.from = from;
        jumpAnimation.to = to;
        jumpAnimation.start();
    }

    NumberAnimation {
        id: jumpAnimation
        property string messageId
        target: view
        property: "contentY"
        duration: 260
        easing.type: Easing.OutCubic
        // Rows made on the way may differ from the list's estimate: settle on the message.
        onFinished: {
            const index = list.chat.messages.indexOfId(messageId);
            if (index < 0)
                return;
            view.contentY = list._jumpTarget(index);
            list._landingId = messageId;
            list._relandings = 0;
            landingHold.restart();
        }
    }

    // The message a jump landed on, held where the jump put it while the rows above take their
    // heights (what rows just loaded learn later, their reactions or a poll's card, comes after
    // the landing): until the reader scrolls, another jump or the newest end takes over, the
    // rows have been still for a second, or it has been put back 20 times.
    property string _landingId: ""
    property int _relandings: 0
    readonly property int _maxRelandings: 20
    function _endLanding() {
        _landingId = "";
        landingHold.stop();
    }
    // Later than the change that asks for it (the chat may have closed by then).
    function _holdInPlace() {
        if (!view)
            return;
        if (_stickToEnd)
            view.positionViewAtEnd();
        else if (_landingId !== "" && !jumpAnimation.running)
            _reland();
    }
    function _reland() {
        const index = list.chat.messages.indexOfId(_landingId);
        const item = index >= 0 ? view.itemAtIndex(index) : null;
        if (item === null || ++_relandings > _maxRelandings) {
            _endLanding();
            return;
        }
        const to = BubbleRules.jumpContentY(item.y, item.height, view.height,
                                            view.originY - view.topMargin,
                                            view.originY + view.contentHeight + view.bottomMargin
                                            - view.height);
        if (Math.abs(to - view.contentY) >= 0.5)
            view.contentY = to;
        landingHold.restart();
    }
    Timer {
        id: landingHold
        interval: 1000
        onTriggered: list._landingId = ""
    }

    NumberAnimation {
        id: endAnimation
        target: view
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
        // Rows made on the way may differ from the list's estimate: settle at the end.
        onFinished: view.positionViewAtEnd()
    }

    Connections {
        target: list.chat.actions
        function onScrollToMessage(messageId) { list.bringIntoView(messageId) }
    }

    ChatPolls {
        id: chatPolls
        services: list.services
        voterId: list.chat.me
        onSnackRequested: (text, isError, durationMs) => list.snackRequested(text, isError,
                                                                             durationMs)
    }

    MentionLookup {
        id: mentions
        services: list.services
        onProfileFound: (profile) => list.pageRequested(
            Qt.resolvedUrl("../../profiles/OtherUsersProfileScreen.qml"),
            { services: list.services, userId: profile.userId, username: profile.username,
              avatarUrl: profile.avatarUrl })
        onFailed: (text) => list.snackRequested(text, true)
    }

    Connections {
        target: list._timeline
        function onPositionAtNewestEnd() {
            list._stickToEnd = true;
            list._followsEnd = true;
            list._endLanding();
            // Later: the chat may have closed by then.
            Qt.callLater(() => {
                if (!view)
                    return;
                view.positionViewAtEnd();
                list.initialPositioned = true;
            });
        }
        function onNewestRowsAdded() { list.scrollToBottom(false) }
        function onOwnCopyShown() { list.scrollToBottom(true) }
    }

    // True from the first scroll movement until 520 ms after the last one.
    readonly property alias scrolling: scrollIdle.running
    Timer { id: scrollIdle; interval: 520 }

    // What shows of the rows: while the "scroll to bottom" pill shows it ends above the pill,
    // which then stands on the chat's background and covers no row (a voice message's player).
    // The list keeps its size, so that where it stands and how it scrolls do not follow the pill.
    Item {
        id: rowsWindow
        anchors.fill: parent
        anchors.bottomMargin: scrollPill.visible
                              ? scrollPill.height + scrollPill.anchors.bottomMargin + 8 : 0
        clip: true

        ListView {
            id: view
            objectName: "messageList"
            width: rowsWindow.width
            height: list.height
            leftMargin: 18
            rightMargin: 18
            topMargin: 12
            clip: true
            model: list.chat.messages
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                onPressedChanged: if (!pressed) list._followsEnd = list.isNearBottom()
            }
            onContentYChanged: {
                list._onMoved();
                if (list.initialPositioned)
                    scrollIdle.restart();
            }
            // Rows changed height: the newest end or a jump's message is held where it was put.
            onContentHeightChanged: {
                if (list._stickToEnd || list._landingId !== "")
                    Qt.callLater(list._holdInPlace);
                list._onMoved();
            }
            onMovementStarted: {
                list._stickToEnd = false;
                list._endLanding();
                endAnimation.stop();
            }
            onMovementEnded: list._followsEnd = list.isNearBottom()
            // A list made shorter from below (the typing strip, a taller composer) keeps its newest
            // end in view when it showed it: the last message's reactions do not slip under.
            property real _lastHeight: height
            onHeightChanged: {
                const endWas = contentHeight + originY - contentY - _lastHeight;
                _lastHeight = height;
                if (list.initialPositioned && !moving && endWas <= 2 && height > 0)
                    positionViewAtEnd();
            }

            section.property: "dayKey"
            section.delegate: Text {
                required property string section
                objectName: "dateDivider"
                width: ListView.view.width - 36
                topPadding: 14
                bottomPadding: 14
                // The day's first row changes as older pages and new rows arrive.
                text: {
                    list.chat.messages.revision;
                    return list.chat.messages.dividerText(section);
                }
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.inkMuted
            }

            // The welcome card opens the history once its oldest row is loaded; the item takes the
            // card's height so that the card's own layout never feeds back into it.
            header: Item {
                width: ListView.view.width - 36
                height: historyStart.visible ? historyStart.implicitHeight : 0

                EmptyState {
                    id: historyStart
                    services: list.services
                    objectName: "historyStart"
                    width: parent.width
                    visible: list._timeline !== null && !list._timeline.hasMoreOlder
                    chat: list.chat
                    onEditRequested: part => list.communityEditRequested(part)
                    onSnackRequested: (text, durationMs) => list.snackRequested(text, false, durationMs)
                }
            }

            // 18 px below the newest row (inside the list, so that its newest end shows them), and
            // the in-community ad slot: reserved while monetisation is on, of no size.
            footer: Item {
                width: ListView.view.width - 36
                height: 18
                Item {
                    objectName: "adSlot"
                    width: 0
                    height: 0
                    visible: list._monetized
                }
            }

            delegate: MessageDelegate {
                services: list.services
                chat: list.chat
                onThreadRequested: (row) => list.threadRequested(row)
                onMediaRequested: (row, urls, index) => list.mediaRequested(row, urls, index)
                onActionsRequested: row => list.actionsRequested(row)
                onReplyRequested: row => list.replyRequested(row)
                onSelectionToggled: id => list.selectionToggled(id)
                onJumpRequested: id => list.jumpRequested(id)
                onLinksRequested: links => list.linksRequested(links)
                onEditRequested: row => list.editRequested(row)
                polls: chatPolls
                onMentionTapped: (mention) => mentions._openProfileFromMention(mention)
            }
        }
    }

    // One bubble of each kind (BubbleSamples), made once out of sight in the list's first moments
    // and let go: the first of a kind met while scrolling then finds its types loaded and the
    // fonts of its glyphs ready, and costs its frame no more than the next. The samples see no
    // chat, so they ask the backend for nothing.
    Item {
        visible: false
        Repeater {
            id: bubbleWarmup
            model: BubbleSamples { id: bubbleSamples }
            delegate: MessageDelegate {}
        }
        // One sample a frame apart, rather than all in the frame that opens the chat.
        Timer {
            interval: 16
            repeat: true
            running: true
            onTriggered: {
                if (!bubbleSamples.addNext()) {
                    running = false;
                    bubbleWarmup.model = null;
                }
            }
        }
    }

    FilledButton {
        id: scrollPill
        objectName: "scrollToBottomButton"
        visible: list.showScrollToBottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        implicitHeight: 40
        leftPadding: 6
        rightPadding: 6
        text: "\u21ca  scroll to bottom"
        Accessible.name: "scroll to bottom"
        // Its own fill, as it stands on the chat's background.
        fill: Theme.scrollButton
        outline: Theme.withAlpha(Theme.ink, 0.12)
        ink: Theme.ink
        fontSize: 13
        fontWeight: Font.Bold
        // Stays until the list is near its newest end.
        onClicked: list.scrollToBottom(true)
    }
}
