pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// The pictures of the GIFs or Stickers tab in three columns of square cells; a tap picks one.
Item {
    id: grid

    // Rows with a "fixedWidthUrl" role (a GIF search's results); empty while unset.
    property var items: null
    readonly property int count: items ? items.count : 0
    // The list has not arrived yet.
    property bool loading: false
    property color mutedColor: Theme.libraryMuted
    // The colour behind the grid, which rounds the pictures' corners.
    property color backgroundColor: Theme.libraryGridBackground

    signal pick(string url)

    BusyIndicator {
        anchors.centerIn: parent
        visible: grid.loading
        running: visible
    }

    Label {
        anchors.centerIn: parent
        visible: !grid.loading && grid.count === 0
        text: "Nothing to show right now."
        color: grid.mutedColor
        font.pixelSize: Ui.r(14)
    }

    GridView {
        id: view

        objectName: "mediaGrid"
        anchors.fill: parent
        visible: !grid.loading && grid.count > 0
        model: grid.items
        clip: true
        cellWidth: Math.floor(width / 3)
        cellHeight: cellWidth

        delegate: Item {
            id: cell

            required property string fixedWidthUrl
            required property int index

            width: view.cellWidth
            height: view.cellHeight
            Accessible.role: Accessible.Button
            activeFocusOnTab: true
            Accessible.name: "Picture " + (index + 1)
            Accessible.onPressAction: grid.pick(cell.fixedWidthUrl)

            Item {
                id: picture

                readonly property real radius: Ui.r(12)
                readonly property real gap: Ui.r(4)

                anchors.fill: parent
                anchors.margins: gap

                // A picture that does not load leaves this faint box.
                Rectangle {
                    anchors.fill: parent
                    radius: picture.radius
                    color: Theme.withAlpha(grid.mutedColor, 0.15)
                    visible: image.status !== Image.Ready
                }
                AnimatedImage {
                    id: image

                    anchors.fill: parent
                    source: cell.fixedWidthUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: false
                }
                // Rounds the corners without a shader: a frame in the background colour whose
                // inner edge has the corner radius.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -picture.gap
                    radius: picture.radius + picture.gap
                    color: "transparent"
                    border.width: picture.gap
                    border.color: grid.backgroundColor
                }
            }
            TapHandler {
                onTapped: grid.pick(cell.fixedWidthUrl)
            }
        }
    }
}
