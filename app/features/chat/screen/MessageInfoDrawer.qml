import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// "Message Information": the id, type, time, edit and delivery of one message.
BottomSheet {
    id: drawer


    required property var chat
    property var lines: []

    function openFor(row) {
        if (chat.actions === null)
            return;
        lines = chat.actions.infoLines(row);
        open();
    }

    objectName: "messageInfoDrawer"
    heightFactor: 0.6
    bodyHeight: column.implicitHeight

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 10

            RowLayout {
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                spacing: 10
                Text { text: "\u24d8"; font.pixelSize: 20; color: Theme.chosen }
                Text {
                    text: "Message Information"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.ink
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.divider
            }
            Repeater {
                model: drawer.lines
                delegate: RowLayout {
                    id: line
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    spacing: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: line.modelData.label + ": " + line.modelData.value
                    Text {
                        text: line.modelData.label
                        font.pixelSize: 13
                        color: Theme.chatTextMuted
                    }
                    Text {
                        objectName: "info_" + line.modelData.label
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                        text: line.modelData.value
                        font.pixelSize: 13
                        font.bold: true
                        color: Theme.ink
                    }
                }
            }
            Item { implicitHeight: 12 }
        }
    }
}
