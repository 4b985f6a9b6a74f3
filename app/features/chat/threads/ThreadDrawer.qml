pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The conversation thread of one message as a bottom sheet of 80 % of the window's height: the
// message's picture and title, the comments oldest first, and the composer (text or a GIF) or,
// where only admins comment, a lock line. Open it with openFor(row).
EdgeDrawer {
    id: drawer

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property var chat: null

    readonly property ChatThread thread: threadState
    readonly property color _panel: Theme.card
    readonly property color _text: Theme.ink
    readonly property color _muted: Theme.inkMuted
    readonly property color _card: Theme.chatPanelField

    // Opens the thread of the message row; nothing happens for a row without an id.
    function openFor(row) {
        if (!threadState.open(row))
            return;
        field.text = threadState.draftText;
        open();
    }
    function _isWeb(url) {
        return url.startsWith("http://") || url.startsWith("https://");
    }
    function _sendText() {
        if (threadState.postText(field.text))
            field.text = "";
    }

    objectName: "threadDrawer"
    // Always its whole share of the window, however few the comments.
    bodyHeight: parent ? parent.Window.height : 0
    radius: 20
    fill: drawer._panel

    ChatThread {
        id: threadState
        services: drawer.services
        communityId: drawer.chat ? drawer.chat.communityId : ""
        me: drawer.chat ? drawer.chat.me : ""
        myRole: drawer.chat && drawer.chat.permission ? drawer.chat.permission.myRole : ""
        // The text goes back only into an empty field, so nothing typed since is lost.
        onPostFailed: (typedText, message) => {
            if (typedText !== "" && field.text.trim() === "")
                field.text = typedText;
            snack.showStatus(message, true);
        }
    }

    GiphyFeed {
        id: giphy
        services: drawer.services
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            width: 40
            height: 4
            radius: 2
            color: drawer._muted
            opacity: 0.5
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 12

            Rectangle {
                objectName: "threadHeaderPicture"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 56
                radius: 6
                color: Theme.threadHandle
                clip: true
                Image {
                    id: headerImage
                    anchors.fill: parent
                    visible: status === Image.Ready
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    // Only web pictures: a path from a row is never read from disk.
                    source: drawer._isWeb(threadState.headerPicture) ? threadState.headerPicture : ""
                    sourceSize.width: 32
                    sourceSize.height: 56
                }
                Text {
                    anchors.centerIn: parent
                    visible: threadState.headerPicture === ""
                    text: "\u26a1"
                    color: Theme.inkOnDark
                    font.pixelSize: 16
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "threadTitle"
                    Layout.fillWidth: true
                    text: threadState.headerTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: drawer._text
                }
                Text {
                    text: "Conversation Thread"
                    font.pixelSize: 12
                    color: Theme.fileAccent
                }
            }
            IconButton {
                id: closeButton
                objectName: "threadClose"
                size: 36
                text: "\u2715"
                Accessible.name: "Close thread"
                contentItem: Text {
                    text: closeButton.text
                    font: closeButton.font
                    color: drawer._text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: drawer.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: drawer._muted
            opacity: 0.25
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                running: threadState.loading && threadState.comments.count === 0
                visible: running
            }
            ReadingText {
                objectName: "threadEmpty"
                anchors.centerIn: parent
                visible: !threadState.loading && threadState.comments.count === 0
                horizontalAlignment: Text.AlignHCenter
                text: "No comments in thread yet.\nStart the conversation below!"
                color: drawer._muted
                font.pixelSize: 14
            }
            ListView {
                id: comments
                objectName: "threadComments"
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                spacing: 10
                model: threadState.comments
                onCountChanged: Qt.callLater(positionViewAtEnd)
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: card
                    required property var row
                    required property string authorName
                    required property string avatarUrl
                    required property string initial
                    required property string replyTo
                    required property bool isPicture
                    required property string text
                    width: ListView.view.width
                    height: cardColumn.implicitHeight + 20
                    radius: 12
                    color: drawer._card

                    RowLayout {
                        id: cardColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 10
                        spacing: 10

                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            radius: 16
                            color: Theme.fileAccent
                            clip: true
                            Text {
                                anchors.centerIn: parent
                                visible: avatar.status !== Image.Ready
                                text: card.initial
                                color: Theme.inkOnDark
                                font.bold: true
                            }
                            Image {
                                id: avatar
                                anchors.fill: parent
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                source: drawer._isWeb(card.avatarUrl)
                                        ? card.avatarUrl : ""
                                sourceSize.width: 32
                                sourceSize.height: 32
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: card.authorName
                                    font.bold: true
                                    elide: Text.ElideRight
                                    color: drawer._text
                                }
                                TextButton {
                                    objectName: "threadReply"
                                    // As small as its label, above a 32 by 28 minimum.
                                    implicitWidth: Math.max(32, implicitContentWidth + leftPadding + rightPadding)
                                    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
                                    padding: 6
                                    text: "\u21b6 Reply"
                                    Accessible.name: "Reply to " + card.authorName
                                    ink: Theme.fileAccent
                                    fontSize: 12
                                    fontWeight: Font.Normal
                                    onClicked: threadState.setReplyTarget(card.row)
                                }
                            }
                            Rectangle {
                                visible: card.replyTo !== ""
                                Layout.preferredWidth: quote.implicitWidth + 12
                                Layout.preferredHeight: quote.implicitHeight + 6
                                radius: 6
                                color: Theme.threadReplyHighlight
                                Text {
                                    id: quote
                                    anchors.centerIn: parent
                                    text: "Replying to @" + card.replyTo
                                    font.pixelSize: 11
                                    color: Theme.fileAccent
                                }
                            }
                            Rectangle {
                                visible: card.isPicture
                                Layout.preferredWidth: 180
                                Layout.preferredHeight: visible ? 120 : 0
                                radius: 10
                                color: Theme.threadHandle
                                clip: true
                                Image {
                                    anchors.fill: parent
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    source: card.isPicture ? card.text : ""
                                    sourceSize.width: 180
                                    sourceSize.height: 120
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: !card.isPicture
                                text: card.text
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                color: drawer._text
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "threadReplyBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.preferredHeight: 34
            visible: threadState.canComment && threadState.replyBanner !== ""
            radius: 8
            color: Theme.fileAccent
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                Text {
                    Layout.fillWidth: true
                    text: threadState.replyBanner
                    color: Theme.inkOnDark
                    elide: Text.ElideRight
                }
                IconButton {
                    id: cancelReply
                    size: 32
                    text: "\u2715"
                    Accessible.name: "Cancel reply"
                    contentItem: Text {
                        text: cancelReply.text
                        font: cancelReply.font
                        color: Theme.inkOnDark
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: threadState.clearReplyTarget()
                }
            }
        }

        RowLayout {
            objectName: "threadComposer"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: threadState.canComment
            spacing: 8

            FilledButton {
                id: gifButton
                objectName: "threadGif"
                text: "GIF"
                Accessible.name: "Add a GIF"
                implicitWidth: Math.max(44, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: 36
                leftPadding: 8
                rightPadding: 8
                radius: 18
                fill: drawer._card
                ink: drawer._text
                fontSize: font.pixelSize
                fontWeight: Font.Normal
                onClicked: LibrarySheetExt.showLibrarySheet(gifButton, giphy,
                                                            url => threadState.postGif(url))
            }
            InputField {
                id: field
                objectName: "threadField"
                Layout.fillWidth: true
                placeholderText: "Add a reply to thread..."
                Accessible.name: "Thread reply"
                color: drawer._text
                placeholderTextColor: drawer._muted
                boxHeight: 36
                radius: 18
                fill: drawer._card
                onTextChanged: threadState.keepText(text)
            }
            IconButton {
                id: sendButton
                objectName: "threadSend"
                implicitWidth: 40
                implicitHeight: 36
                radius: 18
                fill: Theme.fileAccent
                text: "\u27a4"
                Accessible.name: "Send reply"
                contentItem: Text {
                    text: sendButton.text
                    font: sendButton.font
                    color: Theme.inkOnDark
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: drawer._sendText()
            }
        }

        RowLayout {
            objectName: "threadLocked"
            Layout.fillWidth: true
            Layout.margins: 16
            visible: !threadState.canComment
            spacing: 8
            Text {
                text: "\ud83d\udd12"
                color: drawer._muted
            }
            Text {
                Layout.fillWidth: true
                text: "Only community admins can comment in this thread"
                wrapMode: Text.Wrap
                color: drawer._muted
            }
        }
    }

    // Over the sheet: the chat's own snack bar lies under the modal sheet.
    SnackBar {
        id: snack
        statusMark: true
        timeout: 3000
        bottomGap: 70
    }
}
