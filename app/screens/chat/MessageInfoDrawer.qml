import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "Message Information": the id, type, time, edit and delivery of one message.
PremiumSheetFrame {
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
                Text { text: "\u24d8"; font.pixelSize: 20; color: "#4e5cff" }
                Text {
                    text: "Message Information"
                    font.pixelSize: 16
                    font.bold: true
                    color: drawer.isLight ? "#111318" : "white"
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: drawer.isLight ? "#eef0f3" : "#2a2f3a"
            }
            Repeater {
                model: drawer.lines
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    spacing: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.label + ": " + modelData.value
                    Text {
                        text: modelData.label
                        font.pixelSize: 13
                        color: "#8a8f98"
                    }
                    Text {
                        objectName: "info_" + modelData.label
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                        text: modelData.value
                        font.pixelSize: 13
                        font.bold: true
                        color: drawer.isLight ? "#111318" : "white"
                    }
                }
            }
            Item { implicitHeight: 12 }
        }
    }
}
