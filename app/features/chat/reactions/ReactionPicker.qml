pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// "React with Emoji": the forty emojis, six a line. Opens when the store asks (the actions
// sheet's add button, a moment after that sheet closed); an emoji closes the picker and toggles
// the reaction. The picker marks no emoji.
BottomSheet {
    id: picker

    property var store: null
    property string messageId

    objectName: "reactionPicker"
    // Centred and at most 520 wide.
    docked: true
    radius: 16
    width: parent ? Math.min(parent.width, 520) : 360
    height: implicitHeight
    x: parent ? (parent.width - width) / 2 : 0

    Connections {
        target: picker.store
        function onPickerRequested(messageId) {
            picker.messageId = messageId;
            openSoon.restart();
        }
    }
    // The actions sheet closes first.
    Timer { id: openSoon; interval: 100; onTriggered: picker.open() }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 40; height: 4; radius: 2
            color: Theme.chatSheetHandle
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            text: "React with Emoji"
            font.bold: true
            font.pixelSize: 16
            color: Theme.ink
        }
        GridLayout {
            id: grid
            Layout.fillWidth: true
            Layout.margins: 12
            columns: 6
            columnSpacing: 4
            rowSpacing: 4
            // Built while the picker shows only: each chat keeps one, mostly closed.
            Repeater {
                model: picker.visible && picker.store ? picker.store.pickerEmojis : []
                delegate: AbstractButton {
                    id: emoji
                    required property string modelData
                    objectName: "pickerEmoji"
                    Layout.fillWidth: true
                    Layout.preferredHeight: width
                    implicitWidth: 44
                    implicitHeight: 44
                    Accessible.role: Accessible.Button
                    Accessible.name: "React with " + modelData
                    background: Rectangle {
                        radius: 10
                        color: emoji.hovered ? (Theme.reactionHover)
                                             : "transparent"
                    }
                    contentItem: Text {
                        text: emoji.modelData
                        font.pixelSize: 24
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: {
                        const id = picker.messageId;
                        picker.close();
                        picker.store.toggle(id, emoji.modelData);
                    }
                }
            }
        }
    }
}
