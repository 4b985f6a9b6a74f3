pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// "Add to messages": the ten entries of the composer's actions button. Every entry closes the
// sheet first; entries whose flows are not in this build say what they will do. The camera entry
// shows only where a camera exists.
BottomSheet {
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
    // As tall as its entries or the window.
    docked: true
    radius: 16
    heightFactor: 1
    bodyHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0
        Text {
            Layout.leftMargin: 16
            Layout.bottomMargin: 10
            text: "Add to messages"
            font.bold: true
            font.pixelSize: 16
            color: Theme.ink
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
        Repeater {
            model: sheet.entries.filter(entry => entry.key !== "camera" || sheet.hasCamera)
            delegate: RowButton {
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
