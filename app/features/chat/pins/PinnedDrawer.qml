import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Pinned Messages": every pinned message with its sender and text; a line jumps to its
// message, and the unpin button shows where the pin rule allows it. Unpinning the last pin
// closes the drawer. With nothing pinned it does not open and says so.
BottomSheet {
    id: drawer

    property var pins: null
    property var senders: null

    signal jumpRequested(string messageId)
    signal snackRequested(string text)

    function show() {
        if (!pins || pins.count === 0) {
            snackRequested("No pinned messages in this community");
            return;
        }
        open();
    }

    readonly property color _text: Theme.ink
    readonly property color _muted: Theme.inkMuted
    readonly property color _divider: Theme.divider

    objectName: "pinnedDrawer"
    // Centred and at most 560 wide.
    docked: true
    radius: 18
    outline: _divider
    width: parent ? Math.min(parent.width, 560) : 360
    height: Math.min(implicitHeight, parent ? parent.height * 0.75 : 500)
    x: parent ? (parent.width - width) / 2 : 0

    Connections {
        target: drawer.pins
        function onMessagesChanged() {
            if (drawer.opened && drawer.pins.count === 0)
                drawer.close();
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 40; height: 4; radius: 2
            color: Theme.chatSheetHandle
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            Text { text: "\u{1f4cc}"; font.pixelSize: 18 }
            Text {
                text: "Pinned Messages"
                font.bold: true
                font.pixelSize: 16
                color: drawer._text
            }
            Rectangle {
                objectName: "pinnedCountBadge"
                implicitWidth: Math.max(22, badgeText.implicitWidth + 12)
                implicitHeight: 22
                radius: 11
                color: Theme.link
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: drawer.pins ? drawer.pins.count : 0
                    font.pixelSize: 12
                    font.bold: true
                    color: Theme.inkOnDark
                }
            }
            Item { Layout.fillWidth: true }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: drawer._divider }
        ListView {
            objectName: "pinnedList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: contentHeight
            clip: true
            model: drawer.pins ? drawer.pins.model : null
            delegate: RowButton {
                id: line
                required property var row
                required property int index
                required property string messageId
                required property string previewText
                required property bool previewMedia
                required property bool canUnpin
                readonly property string name: {
                    if (!drawer.senders)
                        return "Member";
                    drawer.senders.revision;
                    return drawer.senders.senderDisplayName(row, "Member");
                }
                readonly property string avatar: {
                    if (!drawer.senders)
                        return "";
                    drawer.senders.revision;
                    return String(BubbleRules.loadable(drawer.senders.senderAvatarUrl(row),
                                                       false));
                }
                objectName: "pinnedLine"
                width: ListView.view.width
                Accessible.name: name + ": " + (previewText !== "" ? previewText : "Pinned message")
                onClicked: {
                    const id = line.messageId;
                    drawer.close();
                    if (id !== "")
                        drawer.jumpRequested(id);
                }
                background: Rectangle {
                    color: line.hovered ? (Theme.pinnedRowHover) : "transparent"
                    Rectangle {
                        visible: line.index > 0
                        width: parent.width
                        height: 1
                        color: drawer._divider
                    }
                }
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: Theme.chatIconMuted
                        Text {
                            anchors.centerIn: parent
                            visible: line.avatar === ""
                            text: "\u{1f464}"
                            font.pixelSize: 16
                            color: Theme.inkOnDark
                        }
                        RoundPicture {
                            anchors.fill: parent
                            visible: line.avatar !== ""
                            source: line.avatar
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: line.name
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: drawer._text
                        }
                        RowLayout {
                            visible: line.previewText !== ""
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                visible: line.previewMedia
                                text: "\u{1f5bc}"
                                font.pixelSize: 13
                            }
                            Text {
                                Layout.fillWidth: true
                                text: line.previewText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: drawer._muted
                            }
                        }
                    }
                    IconButton {
                        id: unpin
                        objectName: "unpinButton"
                        visible: line.canUnpin
                        size: 36
                        text: "\u{1f4cc}"
                        font.pixelSize: 16
                        hoverTint: drawer._text
                        contentItem: Text {
                            text: unpin.text
                            font: unpin.font
                            color: unpin.palette.buttonText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: "Unpin message"
                        Accessible.name: "Unpin message"
                        onClicked: drawer.pins.toggle(line.messageId)
                    }
                }
            }
        }
    }
}
