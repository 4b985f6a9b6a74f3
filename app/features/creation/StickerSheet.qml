pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Korvantis

// The editor's GIF and sticker sheet: trending GIFs on opening, a search submitted with Enter,
// and the GIFs and Stickers tabs. A tap on a result emits selected({url, width, height}) once
// and closes the sheet (width and height are the picture's own, 0 while it has not loaded);
// the close button, Escape or a tap outside close it with nothing.
BottomSheet {
    id: sheet

    objectName: "stickerSheet"

    // The editor's GIPHY access.
    property GiphyFeed giphy: null
    readonly property StickerSheetState search: media

    signal selected(var sticker)

    readonly property color _text: Theme.ink
    readonly property color _muted: Theme.inkMuted

    function _choose(url: string, width: int, height: int) {
        if (!sheet.opened)
            return;
        sheet.close();
        sheet.selected({ url: url, width: width, height: height });
    }

    heightFactor: 0.82
    bodyHeight: Ui.windowHeight
    radius: 28
    fill: Theme.mediaSheet
    outline: "transparent"

    onAboutToShow: {
        searchField.clear();
        media.start();
    }

    StickerSheetState {
        id: media
        giphy: sheet.giphy
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            CreationIcon {
                name: "gif"
                color: Theme.mediaGif
                size: 22
            }
            Label {
                Layout.fillWidth: true
                text: "GIFs & stickers"
                color: sheet._text
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            IconButton {
                id: closeButton
                objectName: "stickerCloseButton"
                Accessible.name: "Close"
                onClicked: sheet.close()
                size: 36
                padding: 6
                fill: Theme.withAlpha(sheet._muted, closeButton.down ? 0.24 : closeButton.hovered ? 0.12 : 0)
                contentItem: CreationIcon {
                    name: "close"
                    color: sheet._muted
                    size: 22
                }
            }
        }

        SearchField {
            id: searchField
            objectName: "stickerSearchField"
            Layout.fillWidth: true
            Accessible.name: placeholderText
            placeholderText: media.stickers ? "Search stickers" : "Search GIFs"
            placeholderTextColor: sheet._muted
            color: sheet._text
            leftPadding: 40
            onAccepted: media.submit(text)
            boxHeight: 44
            fill: Theme.withAlpha(sheet._muted, 0.12)
            iconPath: Icons.search
            iconFillRule: ShapePath.OddEvenFill
            iconSize: 20
            iconColor: sheet._muted
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: [{ label: "GIFs", stickers: false }, { label: "Stickers", stickers: true }]
                delegate: FilledButton {
                    id: tab
                    required property var modelData
                    objectName: modelData.stickers ? "stickersTab" : "gifsTab"
                    readonly property bool current: media.stickers === modelData.stickers
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: modelData.label
                    checked: current
                    onClicked: media.selectMode(modelData.stickers)
                    implicitHeight: 40
                    padding: 6
                    leftPadding: 8
                    rightPadding: 8
                    radius: 12
                    fill: tab.current ? Theme.mediaTab : Theme.withAlpha(sheet._muted, 0.12)
                    ink: tab.current ? Theme.inkOnDark : sheet._text
                    fontSize: 16
                    fontWeight: Font.Bold
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: media.gifs.loading
                running: visible
            }
            Label {
                objectName: "stickerEmptyText"
                anchors.centerIn: parent
                visible: !media.gifs.loading && media.gifs.results.count === 0
                text: "No " + (media.stickers ? "stickers" : "GIFs") + " found"
                color: sheet._muted
                font.pixelSize: 14
            }
            GridView {
                id: grid
                objectName: "stickerGrid"
                anchors.fill: parent
                // Each cell carries its 10 px gap on the right; the last one's hangs outside.
                anchors.rightMargin: -10
                visible: !media.gifs.loading && media.gifs.results.count > 0
                model: media.gifs.results
                clip: true
                // Two columns 10 px apart, each cell 0.9 as wide as high.
                cellWidth: Math.floor(width / 2)
                cellHeight: Math.floor((cellWidth - 10) / 0.9) + 10

                delegate: AbstractButton {
                    id: tile
                    required property string fixedWidthUrl
                    required property int index
                    objectName: "stickerTile"
                    width: grid.cellWidth - 10
                    height: grid.cellHeight - 10
                    Accessible.name: (media.stickers ? "Sticker " : "GIF ") + (index + 1)
                    onClicked: sheet._choose(fixedWidthUrl,
                                             picture.status === Image.Ready ? picture.sourceSize.width : 0,
                                             picture.status === Image.Ready ? picture.sourceSize.height : 0)

                    background: Rectangle {
                        radius: 18
                        color: Theme.withAlpha(sheet._muted, 0.15)
                    }
                    AnimatedImage {
                        id: picture
                        objectName: "stickerPicture"
                        anchors.fill: parent
                        source: tile.fixedWidthUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: false
                        // Stops when the sheet is not shown.
                        playing: sheet.visible
                    }
                    CreationIcon {
                        anchors.centerIn: parent
                        visible: picture.status === Image.Error
                        name: "brokenImage"
                        color: sheet._muted
                    }
                    // Rounds the corners without a shader: a frame in the sheet's colour whose
                    // inner edge has the corner radius.
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -5
                        radius: 23
                        color: "transparent"
                        border.width: 5
                        border.color: Theme.mediaSheet
                    }
                }
            }
        }
    }
}
