import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The GIF or sticker search: a field and a three-column grid, trending first. A tapped result
// closes the sheet, then goes as a message.
BottomSheet {
    id: sheet

    property MiniChatScreenState chatState
    property bool stickers: false

    dim: true
    Overlay.modal: Rectangle { color: Theme.scrimLight }
    fill: Theme.panelSurface
    radius: 24
    outline: "transparent"
    onOpened: {
        search.clear();
        chatState.searchGifs("trending", sheet.stickers);
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        spacing: 10

        TextField {
            id: search
            objectName: "gifSearchField"
            Layout.fillWidth: true
            Accessible.name: placeholderText
            placeholderText: sheet.stickers ? qsTr("Search stickers") : qsTr("Search GIFs")
            leftPadding: 34
            onAccepted: sheet.chatState.searchGifs(text, sheet.stickers)
            Text {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u{1F50D}"
                font.pixelSize: 13
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                running: sheet.chatState && sheet.chatState.gifs.loading
                visible: running
            }
            GridView {
                id: grid
                anchors.fill: parent
                visible: sheet.chatState && !sheet.chatState.gifs.loading
                clip: true
                cellWidth: width / 3
                cellHeight: cellWidth
                model: sheet.chatState ? sheet.chatState.gifs.results : null
                delegate: RowButton {
                    id: gifCell
                    required property string fixedWidthUrl
                    width: grid.cellWidth
                    height: grid.cellHeight
                    padding: 3
                    Accessible.name: sheet.stickers ? qsTr("Sticker") : qsTr("GIF")
                    contentItem: Image {
                        source: gifCell.fixedWidthUrl
                        asynchronous: true
                        fillMode: sheet.stickers ? Image.PreserveAspectFit
                                                 : Image.PreserveAspectCrop
                        clip: true
                    }
                    onClicked: {
                        sheet.close();
                        sheet.chatState.sendGif(gifCell.fixedWidthUrl, sheet.stickers);
                    }
                }
            }
        }
    }
}
