pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Reactions": who reacted with what, as the reactions stood when the sheet opened. "All" and
// one tab per emoji; the current user's own line takes that reaction back and closes the sheet
// once the backend has been read again.
BottomSheet {
    id: sheet

    property var store: null
    property var senders: null

    property string messageId
    property var snapshot: []
    property string selected: "All"
    // The own reaction being taken back: the sheet closes when it is.
    property string _removing

    readonly property color accent: Theme.link
    readonly property var _details: store ? store.details(snapshot, selected)
                                                   : ({ tabs: [], users: [] })

    objectName: "reactionDetailsSheet"
    // Centred and at most 520 wide.
    docked: true
    fill: Theme.reactionSheet
    radius: 16
    width: parent ? Math.min(parent.width, 520) : 360
    height: Math.min(implicitHeight, parent ? parent.height * 0.55 : 400)
    x: parent ? (parent.width - width) / 2 : 0
    onClosed: _removing = ""

    Connections {
        target: sheet.store
        function onDetailsRequested(messageId, snapshot, initialTab) {
            sheet.messageId = messageId;
            sheet.snapshot = snapshot;
            sheet.selected = initialTab;
            sheet._removing = "";
            sheet.open();
        }
        function onToggleFinished(messageId, emoji) {
            if (sheet.opened && messageId === sheet.messageId && emoji === sheet._removing)
                sheet.close();
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 40; height: 4; radius: 2
            color: Theme.reactionPillBorder
        }
        Text {
            Layout.leftMargin: 16
            Layout.topMargin: 10
            text: "Reactions"
            font.bold: true
            font.pixelSize: 16
            color: Theme.inkOnDark
        }
        ListView {
            objectName: "reactionTabs"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitHeight: 32
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: sheet._details.tabs
            // Tabs, read with which one is chosen.
            delegate: TabButton {
                id: entry
                required property var modelData
                objectName: "reactionTab"
                implicitHeight: 32
                implicitWidth: tabLabel.implicitWidth + 24
                checked: entry.modelData.selected
                Accessible.role: Accessible.PageTab
                Accessible.name: entry.modelData.label
                Accessible.selected: entry.modelData.selected
                background: Rectangle {
                    radius: height / 2
                    color: entry.modelData.selected ? sheet.accent : Theme.onDarkHairline
                }
                contentItem: Text {
                    id: tabLabel
                    text: entry.modelData.label
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: entry.modelData.selected ? Theme.inkOnDark : Theme.paleGrey
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: sheet.selected = entry.modelData.key
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.reactionDivider }
        ReadingText {
            visible: sheet._details.users.length === 0
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 24
            text: "No reactions"
            font.pixelSize: 14
            color: Theme.chatIconMuted
        }
        ListView {
            objectName: "reactionUsers"
            visible: sheet._details.users.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: contentHeight
            clip: true
            model: sheet._details.users
            delegate: RowButton {
                id: line
                required property var modelData
                readonly property string name: {
                    if (!sheet.senders)
                        return "Member";
                    sheet.senders.revision;
                    return sheet.senders.displayNameFor(line.modelData.userId, "Member");
                }
                readonly property string avatar: {
                    if (!sheet.senders)
                        return "";
                    sheet.senders.revision;
                    return String(BubbleRules.loadable(sheet.senders.avatarFor(line.modelData.userId),
                                                       false));
                }
                objectName: "reactionUser"
                width: ListView.view.width
                Accessible.name: name + (line.modelData.isMe ? " (You), tap to remove reaction" : "")
                                 + ", " + line.modelData.emoji
                onClicked: {
                    if (!line.modelData.isMe || !sheet.store)
                        return;
                    sheet._removing = line.modelData.emoji;
                    sheet.store.toggle(sheet.messageId, line.modelData.emoji);
                }
                background: Rectangle { color: line.hovered && line.modelData.isMe
                                               ? Theme.reactionRowHover : "transparent" }
                contentItem: RowLayout {
                    spacing: 12
                    Avatar {
                        size: 36
                        discColor: Theme.chatGrey700
                        source: line.avatar
                        letter: "\u{1f464}"
                        letterSize: 16
                        inkColor: Theme.inkOnDark
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: line.name + (line.modelData.isMe ? " (You)" : "")
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: Theme.inkOnDark
                        }
                        Text {
                            visible: line.modelData.isMe
                            text: "Tap to remove reaction"
                            font.pixelSize: 12
                            color: sheet.accent
                        }
                    }
                    Text {
                        text: line.modelData.emoji
                        font.pixelSize: 20
                    }
                }
            }
        }
    }
}
