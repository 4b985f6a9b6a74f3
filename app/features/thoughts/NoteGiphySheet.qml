pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Korvantis

// The GIF and sticker picker of a thought: GIFs / Stickers chips, a GIPHY search and a grid of
// stills; a tap puts the item on the note and closes the sheet.
BottomSheet {
    id: sheet

    objectName: "noteGiphySheet"

    property ThoughtsManagerState state

    function openPicker() {
        search.clear();
        state.openGiphy();
        open();
    }

    heightFactor: 0.88
    // At most phone-wide, centred: cells and rows stretched over a wide window read badly.
    width: parent ? Math.min(parent.width - 20, Ui.w(600)) : 360
    x: parent ? (parent.width - width) / 2 : 10
    bodyHeight: Ui.windowHeight
    radius: 22
    // The panel has the page's colour: the kit's edge shows where it ends.
    fill: Theme.pageBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Repeater {
                model: [{ label: "GIFs", stickers: false }, { label: "Stickers", stickers: true }]
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    objectName: modelData.stickers ? "noteStickersChip" : "noteGifsChip"
                    readonly property bool selected: sheet.state.giphyStickers === modelData.stickers
                    Accessible.name: modelData.label
                    onClicked: sheet.state.setGiphyMode(modelData.stickers, search.text)
                    leftPadding: 18
                    rightPadding: 18
                    topPadding: 7
                    bottomPadding: 7
                    contentItem: Label {
                        text: chip.modelData.label
                        font.family: "Poppins"
                        font.pixelSize: 13
                        font.bold: true
                        color: chip.selected ? Theme.textInverse : Theme.text
                        opacity: chip.selected ? 1 : 0.7
                    }
                    background: Rectangle {
                        radius: 20
                        color: chip.selected ? Theme.pickerBlue
                                             : Theme.withAlpha(Theme.text, 0.08)
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                }
            }
        }

        SearchField {
            id: search
            objectName: "noteGiphySearch"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: sheet.state.giphyStickers ? "Search GIPHY stickers" : "Search GIPHY GIFs"
            Accessible.name: placeholderText
            font.family: "Poppins"
            font.pixelSize: 14
            color: Theme.text
            leftPadding: 40
            onAccepted: sheet.state.searchGiphy(text)
            boxHeight: 44
            radius: 14
            fill: Theme.withAlpha(Theme.text, 0.07)
            iconPath: Icons.search
            iconFillRule: ShapePath.OddEvenFill
            iconSize: 20
            iconColor: Theme.inkMuted
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                visible: sheet.state.giphy.loading
                running: visible
            }
            Label {
                anchors.centerIn: parent
                visible: !sheet.state.giphy.loading && sheet.state.giphy.results.count === 0
                text: "No results"
                color: Theme.inkMuted
            }
            GridView {
                id: grid
                objectName: "noteGiphyGrid"
                anchors.fill: parent
                anchors.margins: 12
                visible: !sheet.state.giphy.loading
                clip: true
                cellWidth: Math.floor(width / 3)
                cellHeight: cellWidth
                model: sheet.state.giphy.results
                delegate: AbstractButton {
                    id: tile
                    required property int index
                    required property string stillUrl
                    required property string type
                    objectName: "noteGiphyTile"
                    width: grid.cellWidth - 6
                    height: grid.cellHeight - 6
                    Accessible.name: (type === "sticker" ? "Sticker " : "GIF ") + (index + 1)
                    onClicked: {
                        sheet.state.chooseGiphy(index);
                        sheet.close();
                    }
                    background: Rectangle {
                        radius: 10
                        color: Theme.withAlpha(Theme.text, 0.07)
                    }
                    contentItem: Image {
                        source: tile.stillUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        clip: true
                    }
                }
            }
        }
    }
}
