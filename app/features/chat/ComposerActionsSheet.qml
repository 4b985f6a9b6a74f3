pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// "Add to messages": the ten entries of the composer's actions button. Every entry closes the
// sheet first; entries whose flows are not in this build say what they will do. The camera entry
// shows only where a camera exists.
Popup {
    id: sheet

    // The camera entry shows only where a camera exists.
    property bool hasCamera: false

    // An entry was chosen: its key ("camera", "browse", "link", "poll", "location", "schedule",
    // "events", "ai", "record", "more").
    signal chosen(string key)

    readonly property var entries: [
        { key: "camera", label: "Camera (quick send)", icon: "\ud83d\udcf7" },
        { key: "browse", label: "Browse item", icon: "\ud83d\uddbc" },
        { key: "link", label: "Add Link", icon: "\ud83d\udd17" },
        { key: "poll", label: "Poll", icon: "\ud83d\udcca" },
        { key: "location", label: "Location", icon: "\ud83d\udccd" },
        { key: "schedule", label: "Schedule Send", icon: "\ud83d\uddd3" },
        { key: "events", label: "Events", icon: "\ud83d\udcc5" },
        { key: "ai", label: "AI", icon: "\ud83e\udd16" },
        { key: "record", label: "Record", icon: "\ud83c\udf99" },
        { key: "more", label: "More", icon: "\u22ef" }
    ]

    objectName: "composerActionsSheet"
    modal: true
    padding: 0
    width: parent ? parent.width : 360
    x: 0
    // From the implicit height: a y that follows the height the positioner sets never settles.
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.sheetBackground
        radius: 16
        // Square bottom corners: only the top ones are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: parent.color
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
        Text {
            Layout.leftMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            text: "Add to messages"
            font.bold: true
            font.pixelSize: 16
            color: Theme.ink
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
        Repeater {
            model: sheet.entries.filter(entry => entry.key !== "camera" || sheet.hasCamera)
            delegate: ItemDelegate {
                id: entry2
                required property var modelData
                objectName: "composerAction_" + entry2.modelData.key
                Layout.fillWidth: true
                Accessible.name: entry2.modelData.label
                onClicked: {
                    sheet.close();
                    sheet.chosen(entry2.modelData.key);
                }
                contentItem: RowLayout {
                    spacing: 14
                    Text { text: entry2.modelData.icon; font.pixelSize: 20 }
                    Text {
                        Layout.fillWidth: true
                        text: entry2.modelData.label
                        font.pixelSize: 14
                        color: Theme.ink
                    }
                    Text { text: "\u203a"; font.pixelSize: 18; color: Theme.chatTextMuted }
                }
            }
        }
        Item { implicitHeight: 12 }
    }
}
