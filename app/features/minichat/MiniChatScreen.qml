import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Dialogs
import Korvantis

// The one-to-one mini chat, the content of the tall drawer that the communities page and other
// users' profiles open: header, messages, the peer's typing line and the composer.
Item {
    id: chat

    objectName: "miniChatScreen"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The signed-in profile (the sender).
    property string profileId
    property string otherUserAvatarUrl
    property string otherUserId
    property string otherUsername
    property var initialChatId: null

    // Asks the drawer that holds the screen to close.
    signal closeRequested()

    readonly property MiniChatScreenState chatState: state
    readonly property color _text: Theme.miniText
    readonly property color _muted: Theme.miniTextMuted

    MiniChatScreenState {
        id: state
        services: chat.services
        profileId: chat.profileId
        otherUserId: chat.otherUserId
        initialChatId: chat.initialChatId
        onScrollToEndRequested: always => {
            if (always)
                list.followsEnd = true;
            Qt.callLater(list.scrollToEnd);
        }
        onSnackRequested: message => snack.show(message)
    }

    Component.onCompleted: {
        state.start();
        composer.restore(state.draft());
    }
    Component.onDestruction: {
        state.close();
        MemoryReclaimer.pageClosed();
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.miniPage
        radius: 30
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MiniChatHeader {
            Layout.fillWidth: true
            username: chat.otherUsername
            avatarUrl: chat.otherUserAvatarUrl
            active: state.otherActive
            typing: state.otherTyping
            textColor: chat._text
            mutedColor: chat._muted
            onClose: chat.closeRequested()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "miniChatSpinner"
                anchors.centerIn: parent
                running: state.loading
                visible: state.loading
            }

            MiniChatEmpty {
                anchors.fill: parent
                visible: !state.loading && state.messages.count === 0
                titleColor: chat._text
                textColor: chat._muted
            }

            ListView {
                id: list
                objectName: "miniChatList"
                anchors.fill: parent
                visible: !state.loading && count > 0
                clip: true
                model: state.messages
                topMargin: 8
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                // The reader's place is the newest end: set by positionings and by the reader's
                // own scrolling, never by rows growing, so a row that grows once laid out (a
                // song's card, a long text) is still followed to the end.
                property bool followsEnd: true
                readonly property real endOffset: Math.max(originY - topMargin,
                                                           originY + contentHeight + bottomMargin
                                                           - height)
                readonly property bool nearEnd: endOffset - contentY <= 140

                // The reader's own scrolling wins over a glide under way.
                onMovementStarted: endAnimation.stop()
                onMovementEnded: followsEnd = nearEnd
                ScrollBar.vertical: ScrollBar {
                    onPressedChanged: if (!pressed) list.followsEnd = list.nearEnd
                }
                // Rows made, grown or shrunk, and a list made shorter (the typing line): one
                // following the end keeps to it.
                onContentHeightChanged: _keepToEnd()
                onOriginYChanged: _keepToEnd()
                onHeightChanged: _keepToEnd()
                onVisibleChanged: _keepToEnd()

                function _keepToEnd() {
                    if (followsEnd && !moving)
                        Qt.callLater(list.scrollToEnd);
                }

                // Glides to the end when the reader follows it. One already there moves nothing
                // and draws no frames.
                function scrollToEnd() {
                    if (!visible || !followsEnd || moving)
                        return;
                    if (Math.abs(endOffset - contentY) < 1) {
                        endAnimation.stop();
                        return;
                    }
                    if (endAnimation.running && Math.abs(endAnimation.to - endOffset) < 1)
                        return;
                    endAnimation.to = endOffset;
                    endAnimation.restart();
                }

                NumberAnimation {
                    id: endAnimation
                    target: list
                    property: "contentY"
                    duration: 220
                    easing.type: Easing.OutCubic
                    // The extent is an estimate until every delegate is made: land on the end.
                    onStopped: list.scrollToEnd()
                }

                delegate: MiniMessageBubble {
                    id: bubble
                    required property var row
                    required property string senderId
                    // Not `state`: in here that names the bubble's own state text.
                    readonly property MiniChatScreenState screenState: chat.chatState
                    services: screenState.services
                    width: ListView.view.width
                    message: row
                    isMine: senderId === screenState.profileId
                    senderLabel: isMine ? "You" : chat.otherUsername
                    onRetryRequested: bubble.screenState.retryUnsent(bubble.row.id)
                    onDeleteRequested: bubble.screenState.deleteUnsent(bubble.row.id)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: state.otherTyping ? typing.implicitHeight + 6 : 0
            clip: true
            Behavior on Layout.preferredHeight { NumberAnimation { duration: 180 } }

            MiniTypingIndicator {
                id: typing
                x: 16
                visible: state.otherTyping
                username: chat.otherUsername
                color: chat._muted
            }
        }

        MiniComposer {
            id: composer
            Layout.fillWidth: true
            onTextEdited: text => state.composerChanged(text)
            onSend: {
                if (state.sendText(composer.text))
                    composer.clear();
            }
            onAddToMessage: addSheet.open()
            onAudio: audioDialog.open()
            cameraAvailable: state.cameraAvailable
            onCamera: {
                cameraLoader.active = true;
                cameraLoader.item.open();
            }
        }
    }

    // Both sheets sit on the chat, not the window: the chat is a drawer short of its top.
    AddToMessageSheet {
        id: addSheet
        parent: chat
        x: 12
        y: chat.height - height - 12
        width: chat.width - 24
        onMeme: chat._openGifs(false)
        onGif: chat._openGifs(false)
        onSticker: chat._openGifs(true)
        onMusic: musicPopup.open()
        onPhoto: photoDialog.open()
    }

    GifSearchSheet {
        id: gifSheet
        chatState: state
        parent: chat
        x: 0
        y: chat.height - height
        width: chat.width
        height: chat.height * 0.72
    }

    function _openGifs(stickers) {
        gifSheet.stickers = stickers;
        gifSheet.open();
    }

    OverlayPage {
        id: musicPopup
        fill: Theme.screenBackground
        contentItem: Loader {
            active: musicPopup.opened
            sourceComponent: MusicScreen {
                services: chat.services
                onClosed: result => {
                    musicPopup.close();
                    // Not `state`: inside the picker that names the picker's own state text.
                    if (result)
                        chat.chatState.sendMusic(result);
                }
            }
        }
    }

    FileChooser {
        id: photoDialog
        services: chat.services
        startIn: "pictures"
        title: qsTr("Choose a photo")
        nameFilters: [qsTr("Images (*.png *.jpg *.jpeg *.gif *.webp)")]
        onAccepted: state.sendFile(selectedFile, "photo")
    }

    // The camera pipeline is made only when a photo is wanted.
    Loader {
        id: cameraLoader
        active: false
        sourceComponent: CameraCaptureSheet {
            parent: Overlay.overlay
            onCaptured: path => state.sendFile("file://" + encodeURI(path), "photo")
        }
    }

    FileChooser {
        id: audioDialog
        services: chat.services
        startIn: "music"
        title: qsTr("Choose an audio file")
        onAccepted: state.sendFile(selectedFile, "audio")
    }

    SnackBar {
        id: snack
        objectName: "miniChatSnack"
        // Clear of the composer.
        bottomRoom: 56
    }
}
