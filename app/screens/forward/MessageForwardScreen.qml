import QtQuick
import QtQuick.Controls
import Korvantis

// Forwards one message's text and media into communities the user ticks. Opened as a full page
// with the chat's payload {mimeType, messageText, files, messageType?, fileName?}; it closes
// itself once the message went to at least one community, and stays with its selection when it
// went nowhere.
Page {
    id: screen

    objectName: "messageForwardScreen"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    Accessible.name: "Forward to communities"

    property var payload: ({})
    property bool isDark: Theme.isDark

    readonly property real scaleFactor: Ui.scaleIn(width)
    function dp(x: real): real { return x * scaleFactor; }
    readonly property color textColor: isDark ? "white" : "black"
    readonly property color secondaryColor: isDark ? "#9e9e9e" : "#6b6b6b"
    readonly property color cardColor: isDark ? "#161a21" : "#f1f2f5"
    readonly property color accent: "#4E6BFF"
    readonly property real columnWidth: Math.min(width, dp(720))

    background: Rectangle {
        color: screen.isDark ? "black" : "white"
    }

    MessageForwardScreenState {
        id: forward
        services: screen.services
        payload: screen.payload
        searchText: searchField.text
        onForwarded: text => screen._finish(text)
        onForwardFailed: text => snackBar.show(text)
    }

    function _close() {
        if (screen.StackView.view)
            screen.StackView.view.pop();
    }

    // The snack bar outlives the page: it is made on the window's overlay.
    function _finish(text) {
        const overlay = screen.Overlay.overlay;
        if (overlay) {
            const component = Qt.createComponent(Qt.resolvedUrl("../SignupSnackBar.qml"));
            const bar = component.createObject(overlay);
            if (bar) {
                bar.closed.connect(bar.destroy);
                bar.show(text);
            }
        }
        screen._close();
    }

    header: ToolBar {
        height: column.implicitHeight + screen.dp(12)
        background: Rectangle {
            color: screen.isDark ? "black" : "white"
        }

        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            width: screen.columnWidth
            topPadding: screen.dp(4)
            spacing: screen.dp(6)

            Item {
                width: parent.width
                height: screen.dp(48)

                ToolButton {
                    id: closeButton
                    anchors.left: parent.left
                    anchors.leftMargin: screen.dp(4)
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Close"
                    onClicked: screen._close()
                    contentItem: InboxGlyph { name: "close"; color: screen.textColor; size: screen.dp(24) }
                    background: null
                }

                Label {
                    anchors.left: closeButton.right
                    anchors.leftMargin: screen.dp(8)
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Forward to communities"
                    color: screen.textColor
                    font.pixelSize: screen.dp(18)
                    font.bold: true
                }
            }

            TextField {
                id: searchField
                objectName: "forwardSearchField"
                x: screen.dp(16)
                width: parent.width - screen.dp(32)
                height: screen.dp(44)
                leftPadding: screen.dp(42)
                placeholderText: "Search communities…"
                placeholderTextColor: screen.secondaryColor
                color: screen.textColor
                font.pixelSize: screen.dp(14)
                Accessible.name: "Search communities"
                background: Rectangle {
                    radius: screen.dp(12)
                    color: screen.cardColor
                }

                InboxGlyph {
                    x: screen.dp(12)
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: screen.dp(20)
                    color: screen.secondaryColor
                }
            }
        }
    }

    Column {
        id: body
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: screen.columnWidth
        topPadding: screen.dp(8)

        // What is being forwarded.
        Rectangle {
            id: banner
            objectName: "forwardPreviewBanner"
            visible: forward.hasPreview
            x: screen.dp(16)
            width: parent.width - screen.dp(32)
            height: visible ? bannerColumn.implicitHeight + screen.dp(20) : 0
            radius: screen.dp(10)
            color: screen.cardColor
            clip: true

            Rectangle {
                width: screen.dp(4)
                height: parent.height
                color: screen.accent
            }

            Column {
                id: bannerColumn
                x: screen.dp(16)
                y: screen.dp(10)
                width: parent.width - screen.dp(28)
                spacing: screen.dp(4)

                Row {
                    spacing: screen.dp(6)

                    InboxGlyph { name: "forward"; size: screen.dp(16); color: screen.accent }

                    Label {
                        text: "Forwarding message"
                        color: screen.accent
                        font.pixelSize: screen.dp(12)
                        font.bold: true
                    }
                }

                Label {
                    objectName: "forwardPreviewText"
                    visible: forward.previewText.length > 0
                    width: parent.width
                    text: forward.previewText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: screen.textColor
                    font.pixelSize: screen.dp(14)
                }

                Row {
                    visible: forward.previewText.length === 0
                    spacing: screen.dp(6)

                    InboxGlyph { name: "image"; size: screen.dp(16); color: screen.secondaryColor }

                    Label {
                        text: "Media attachment"
                        color: screen.secondaryColor
                        font.pixelSize: screen.dp(14)
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: parent.height - banner.height - parent.topPadding

            BusyIndicator {
                anchors.centerIn: parent
                visible: forward.isLoading
                running: visible
                Accessible.name: "Loading communities"
            }

            ListView {
                id: list
                objectName: "forwardCommunityList"
                anchors.fill: parent
                anchors.topMargin: screen.dp(8)
                visible: !forward.isLoading && count > 0
                clip: true
                model: forward.communities
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: tile

                    required property var row
                    required property string key
                    required property string name
                    required property string slug
                    required property string avatarUrl
                    required property string initial
                    required property bool selected
                    required property int index

                    width: list.width
                    padding: screen.dp(12)
                    leftPadding: screen.dp(16)
                    rightPadding: screen.dp(16)
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: tile.selected
                    Accessible.name: tile.name
                    onClicked: forward.toggle(tile.key)
                    background: Rectangle {
                        color: tile.hovered ? screen.cardColor : "transparent"

                        Rectangle {
                            visible: tile.index > 0
                            width: parent.width - screen.dp(32)
                            x: screen.dp(16)
                            height: 1
                            color: Qt.rgba(screen.textColor.r, screen.textColor.g, screen.textColor.b, 0.08)
                        }
                    }

                    contentItem: Item {
                        implicitHeight: screen.dp(46)

                        // The placeholder shows while the picture loads and when it fails.
                        Rectangle {
                            id: placeholder
                            width: screen.dp(46)
                            height: screen.dp(46)
                            radius: screen.dp(10)
                            color: Qt.rgba(screen.accent.r, screen.accent.g, screen.accent.b, 0.18)

                            Label {
                                anchors.centerIn: parent
                                visible: !picture.ready
                                text: tile.initial
                                color: screen.accent
                                font.pixelSize: screen.dp(18)
                                font.bold: true
                            }

                            RoundPicture {
                                id: picture
                                anchors.fill: parent
                                source: tile.avatarUrl
                            }
                        }

                        Column {
                            anchors.left: placeholder.right
                            anchors.leftMargin: screen.dp(12)
                            anchors.right: tick.left
                            anchors.rightMargin: screen.dp(12)
                            anchors.verticalCenter: parent.verticalCenter

                            Label {
                                width: parent.width
                                text: tile.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: screen.textColor
                                font.pixelSize: screen.dp(15)
                                font.bold: true
                            }

                            Label {
                                visible: tile.slug.length > 0
                                width: parent.width
                                text: "@" + tile.slug
                                elide: Text.ElideRight
                                color: screen.secondaryColor
                                font.pixelSize: screen.dp(12)
                            }
                        }

                        Rectangle {
                            id: tick
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: screen.dp(24)
                            height: screen.dp(24)
                            radius: width / 2
                            color: tile.selected ? screen.accent : "transparent"
                            border.color: tile.selected ? screen.accent : screen.secondaryColor
                            border.width: screen.dp(2)

                            Behavior on color { ColorAnimation { duration: 180 } }

                            InboxGlyph {
                                anchors.centerIn: parent
                                name: "check"
                                size: screen.dp(16)
                                color: "white"
                                opacity: tile.selected ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 180 } }
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "forwardEmptyList"
                anchors.centerIn: parent
                width: parent.width - screen.dp(48)
                visible: !forward.isLoading && list.count === 0
                spacing: screen.dp(8)

                InboxGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: forward.query.length > 0 ? "search_off" : "group_off"
                    size: screen.dp(48)
                    color: screen.secondaryColor
                }

                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: forward.query.length > 0
                          ? "No communities match \"" + forward.query + "\""
                          : "You're not in any communities\nthat allow sending messages"
                    color: screen.secondaryColor
                    font.pixelSize: screen.dp(14)
                }
            }
        }
    }

    // The forward button: an 80 px bar while anything is ticked.
    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: forward.selectedCount > 0 ? screen.dp(80) : 0
        color: screen.isDark ? "black" : "white"
        clip: true

        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        Button {
            id: forwardButton
            objectName: "forwardButton"
            anchors.centerIn: parent
            width: Math.min(screen.columnWidth, parent.width) - screen.dp(32)
            height: screen.dp(52)
            visible: parent.height > 0
            Accessible.name: forward.isSending ? "Forwarding" : forward.forwardLabel
            onClicked: {
                if (!forward.isSending)
                    forward.forward();
            }
            background: Rectangle {
                radius: screen.dp(14)
                color: screen.accent
                opacity: forwardButton.down ? 0.85 : 1
            }
            contentItem: Item {
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: forward.isSending
                    running: visible
                    width: screen.dp(24)
                    height: screen.dp(24)
                }

                Row {
                    anchors.centerIn: parent
                    visible: !forward.isSending
                    spacing: screen.dp(8)

                    InboxGlyph { name: "send"; size: screen.dp(18); color: "white" }

                    Label {
                        text: forward.forwardLabel
                        color: "white"
                        font.pixelSize: screen.dp(15)
                        font.bold: true
                    }
                }
            }
        }
    }

    SignupSnackBar {
        id: snackBar
    }
}
