import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The composer's "Add to message" sheet: a floating card of five tiles. A tile closes the sheet
// before its action starts.
BottomSheet {
    id: sheet

    signal meme()
    signal gif()
    signal sticker()
    signal music()
    signal photo()

    bodyHeight: column.implicitHeight + 12
    dim: true
    Overlay.modal: Rectangle { color: Theme.scrimLight }
    fill: Theme.panelSurface
    radius: 24
    outline: "transparent"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        spacing: 4

        Text {
            Layout.bottomMargin: 6
            text: qsTr("Add to message")
            font.pixelSize: 20
            font.bold: true
            color: Theme.miniText
        }
        Repeater {
            model: [
                { label: qsTr("Meme"), icon: "\u{1F3AD}", action: "meme" },
                { label: qsTr("GIF"), icon: "GIF", action: "gif" },
                { label: qsTr("Sticker"), icon: "\u{1F5D2}", action: "sticker" },
                { label: qsTr("Music"), icon: "\u266A", action: "music" },
                { label: qsTr("Photo"), icon: "\u{1F5BC}", action: "photo" }
            ]
            RowButton {
                required property var modelData
                Layout.fillWidth: true
                objectName: "addTile_" + modelData.action
                Accessible.name: modelData.label
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: Theme.miniAccentSoft
                        Text {
                            anchors.centerIn: parent
                            text: modelData.icon
                            font.pixelSize: modelData.icon.length > 2 ? 11 : 16
                            font.bold: true
                            color: Theme.miniAccent
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.label
                        font.bold: true
                        font.pixelSize: 15
                        color: Theme.miniText
                    }
                    Text {
                        text: "\u203A"
                        font.pixelSize: 20
                        color: Theme.miniSheetHandle
                    }
                }
                onClicked: {
                    sheet.close();
                    sheet[modelData.action]();
                }
            }
        }
    }
}
