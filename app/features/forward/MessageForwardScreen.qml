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

    readonly property color textColor: Theme.text
    readonly property color secondaryColor: Theme.listTextSecondary
    readonly property color cardColor: Theme.forwardCard
    readonly property color accent: Theme.accentIndigo
    readonly property real columnWidth: Math.min(width, Ui.inPane(720, screen.width))

    background: Rectangle {
        color: Theme.textInverse
    }

    MessageForwardScreenState {
        id: forward
        services: screen.services
        payload: screen.payload
        searchText: searchField.text
        onForwarded: text => screen._finish(text)
        onForwardFailed: text => snackBar.show(text)
    }

    // Shown over another page (the media viewer) rather than on a stack: its host closes it.
    signal closeRequested()

    function _close() {
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
        else
            screen.closeRequested();
    }

    // The snack bar outlives the page: it is made on the window's overlay.
    function _finish(text) {
        const overlay = screen.Overlay.overlay;
        if (overlay) {
            const component = Qt.createComponent(Qt.resolvedUrl("../../ui/SnackBar.qml"));
            const bar = component.createObject(overlay);
            if (bar) {
                bar.closed.connect(bar.destroy);
                bar.show(text);
            }
        }
        screen._close();
    }

    header: ToolBar {
        height: column.implicitHeight + Ui.inPane(12, screen.width)
        background: Rectangle {
            color: Theme.textInverse
        }

        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            width: screen.columnWidth
            topPadding: Ui.inPane(4, screen.width)
            spacing: Ui.inPane(6, screen.width)

            Item {
                width: parent.width
                height: Ui.inPane(48, screen.width)

                IconButton {
                    id: closeButton
                    anchors.left: parent.left
                    anchors.leftMargin: Ui.inPane(4, screen.width)
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 6
                    size: Ui.inPane(24, screen.width) + 12
                    Accessible.name: "Close"
                    onClicked: screen._close()
                    contentItem: InboxGlyph { name: "close"; color: screen.textColor; size: Ui.inPane(24, screen.width) }
                }

                Label {
                    anchors.left: closeButton.right
                    anchors.leftMargin: Ui.inPane(8, screen.width)
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Forward to communities"
                    color: screen.textColor
                    font.pixelSize: Ui.inPane(18, screen.width)
                    font.bold: true
                }
            }

            SearchField {
                id: searchField
                objectName: "forwardSearchField"
                x: Ui.inPane(16, screen.width)
                width: parent.width - Ui.inPane(32, screen.width)
                height: Ui.inPane(44, screen.width)
                leftPadding: Ui.inPane(42, screen.width)
                placeholderText: "Search communities…"
                placeholderTextColor: screen.secondaryColor
                color: screen.textColor
                font.pixelSize: Ui.inPane(14, screen.width)
                Accessible.name: "Search communities"
                radius: Ui.inPane(12, screen.width)
                fill: screen.cardColor
                iconInset: Ui.inPane(12, screen.width)
                iconSize: Ui.inPane(20, screen.width)
                iconColor: screen.secondaryColor
            }
        }
    }

    Column {
        id: body
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: screen.columnWidth
        topPadding: Ui.inPane(8, screen.width)

        // What is being forwarded.
        Rectangle {
            id: banner
            objectName: "forwardPreviewBanner"
            visible: forward.hasPreview
            x: Ui.inPane(16, screen.width)
            width: parent.width - Ui.inPane(32, screen.width)
            height: visible ? bannerColumn.implicitHeight + Ui.inPane(20, screen.width) : 0
            radius: Ui.inPane(10, screen.width)
            color: screen.cardColor
            clip: true

            Rectangle {
                width: Ui.inPane(4, screen.width)
                height: parent.height
                color: screen.accent
            }

            Column {
                id: bannerColumn
                x: Ui.inPane(16, screen.width)
                y: Ui.inPane(10, screen.width)
                width: parent.width - Ui.inPane(28, screen.width)
                spacing: Ui.inPane(4, screen.width)

                Row {
                    spacing: Ui.inPane(6, screen.width)

                    InboxGlyph { name: "forward"; size: Ui.inPane(16, screen.width); color: screen.accent }

                    Label {
                        text: "Forwarding message"
                        color: screen.accent
                        font.pixelSize: Ui.inPane(12, screen.width)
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
                    font.pixelSize: Ui.inPane(14, screen.width)
                }

                Row {
                    visible: forward.previewText.length === 0
                    spacing: Ui.inPane(6, screen.width)

                    InboxGlyph { name: "image"; size: Ui.inPane(16, screen.width); color: screen.secondaryColor }

                    Label {
                        text: "Media attachment"
                        color: screen.secondaryColor
                        font.pixelSize: Ui.inPane(14, screen.width)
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
                anchors.topMargin: Ui.inPane(8, screen.width)
                visible: !forward.isLoading && count > 0
                clip: true
                model: forward.communities
                ScrollBar.vertical: ScrollBar {}

                delegate: RowButton {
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
                    padding: Ui.inPane(12, screen.width)
                    leftPadding: Ui.inPane(16, screen.width)
                    rightPadding: Ui.inPane(16, screen.width)
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: tile.selected
                    Accessible.name: tile.name
                    onClicked: forward.toggle(tile.key)
                    background: Rectangle {
                        color: tile.hovered ? screen.cardColor : "transparent"

                        Rectangle {
                            visible: tile.index > 0
                            width: parent.width - Ui.inPane(32, screen.width)
                            x: Ui.inPane(16, screen.width)
                            height: 1
                            color: Theme.withAlpha(screen.textColor, 0.08)
                        }
                    }

                    contentItem: Item {
                        implicitHeight: Ui.inPane(46, screen.width)

                        // The placeholder shows while the picture loads and when it fails.
                        Avatar {
                            id: placeholder
                            size: Ui.inPane(46, screen.width)
                            radius: Ui.inPane(10, screen.width)
                            discColor: Theme.withAlpha(screen.accent, 0.18)
                            source: tile.avatarUrl
                            letter: tile.initial
                            inkColor: screen.accent
                            letterSize: Ui.inPane(18, screen.width)
                        }

                        Column {
                            anchors.left: placeholder.right
                            anchors.leftMargin: Ui.inPane(12, screen.width)
                            anchors.right: tick.left
                            anchors.rightMargin: Ui.inPane(12, screen.width)
                            anchors.verticalCenter: parent.verticalCenter

                            Label {
                                width: parent.width
                                text: tile.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: screen.textColor
                                font.pixelSize: Ui.inPane(15, screen.width)
                                font.bold: true
                            }

                            Label {
                                visible: tile.slug.length > 0
                                width: parent.width
                                text: "@" + tile.slug
                                elide: Text.ElideRight
                                color: screen.secondaryColor
                                font.pixelSize: Ui.inPane(12, screen.width)
                            }
                        }

                        Rectangle {
                            id: tick
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Ui.inPane(24, screen.width)
                            height: Ui.inPane(24, screen.width)
                            radius: width / 2
                            color: tile.selected ? screen.accent : "transparent"
                            border.color: tile.selected ? screen.accent : screen.secondaryColor
                            border.width: Ui.inPane(2, screen.width)

                            Behavior on color { ColorAnimation { duration: 180 } }

                            InboxGlyph {
                                anchors.centerIn: parent
                                name: "check"
                                size: Ui.inPane(16, screen.width)
                                color: Theme.inkOnDark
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
                width: parent.width - Ui.inPane(48, screen.width)
                visible: !forward.isLoading && list.count === 0
                spacing: Ui.inPane(8, screen.width)

                InboxGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: forward.query.length > 0 ? "search_off" : "group_off"
                    size: Ui.inPane(48, screen.width)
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
                    font.pixelSize: Ui.inPane(14, screen.width)
                }
            }
        }
    }

    // The forward button: an 80 px bar while anything is ticked.
    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: forward.selectedCount > 0 ? Ui.inPane(80, screen.width) : 0
        color: Theme.textInverse
        clip: true

        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        FilledButton {
            id: forwardButton
            objectName: "forwardButton"
            anchors.centerIn: parent
            width: Math.min(screen.columnWidth, parent.width) - Ui.inPane(32, screen.width)
            height: Ui.inPane(52, screen.width)
            visible: parent.height > 0
            fill: screen.accent
            radius: Ui.inPane(14, screen.width)
            Accessible.name: forward.isSending ? "Forwarding" : forward.forwardLabel
            onClicked: {
                if (!forward.isSending)
                    forward.forward();
            }
            contentItem: Item {
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: forward.isSending
                    running: visible
                    width: Ui.inPane(24, screen.width)
                    height: Ui.inPane(24, screen.width)
                }

                Row {
                    anchors.centerIn: parent
                    visible: !forward.isSending
                    spacing: Ui.inPane(8, screen.width)

                    InboxGlyph { name: "send"; size: Ui.inPane(18, screen.width); color: Theme.inkOnDark }

                    Label {
                        text: forward.forwardLabel
                        color: Theme.inkOnDark
                        font.pixelSize: Ui.inPane(15, screen.width)
                        font.bold: true
                    }
                }
            }
        }
    }

    SnackBar {
        id: snackBar
    }
}
