import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The full-screen map of one shared place: the map centred on it at zoom 16 with a red pin, a
// back control, and a card with the title, the address, the coordinates and
// "Open in Google Maps". `location` holds title, address, latitude and longitude.
Item {
    id: viewer

    objectName: "locationMapViewer"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var location

    signal closeRequested()

    readonly property real _latitude: Number(location.latitude) || 0
    readonly property real _longitude: Number(location.longitude) || 0
    readonly property string _title: location.title === undefined || location.title === null
                                     ? "" : String(location.title)
    readonly property string _address: location.address === undefined || location.address === null
                                       ? "" : String(location.address).trim()

    LocationViewerState {
        id: viewerState
        services: viewer.services
    }

    TileMap {
        id: map
        services: viewer.services
        objectName: "tileMap"
        anchors.fill: parent
        latitude: viewer._latitude
        longitude: viewer._longitude
        zoom: 16
        markerLatitude: viewer._latitude
        markerLongitude: viewer._longitude

        Accessible.role: Accessible.Graphic
        Accessible.name: "Map of " + (viewer._title || "the shared location")

        PinchHandler {
            id: pinch
            target: null
            property real _lastScale: 1
            property real _lastRotation: 0
            onActiveChanged: {
                _lastScale = 1;
                _lastRotation = 0;
            }
            onActiveScaleChanged: {
                if (!active || activeScale <= 0)
                    return;
                map.zoomAround(map.zoom + Math.log2(activeScale / _lastScale), centroid.position);
                _lastScale = activeScale;
            }
            onRotationChanged: {
                if (!active)
                    return;
                map.rotateAround(rotation - _lastRotation, centroid.position);
                _lastRotation = rotation;
            }
        }

        Item {
            objectName: "marker"
            width: 54
            height: 54
            x: map.markerPosition.x - width / 2
            y: map.markerPosition.y - height / 2
            MapGlyph {
                anchors.centerIn: parent
                name: "pin"
                size: 48
                color: Theme.markRed
            }
        }
    }

    IconButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
        width: 44
        height: 44
        padding: 6
        radius: 12
        fill: Theme.locationChip
        Accessible.name: "Back"
        ToolTip.visible: hovered
        ToolTip.text: "Back"
        onClicked: viewer.closeRequested()
        contentItem: MapGlyph {
            name: "back"
            size: 24
            color: Theme.inkOnLight
        }
    }

    Rectangle {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: cardContent.implicitHeight + 36
        radius: 20
        color: Theme.panelBackground

        ColumnLayout {
            id: cardContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 18
            spacing: 8

            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: viewer._title
                wrapMode: Text.Wrap
                font.pixelSize: 22
                font.weight: Font.Black
                color: Theme.text
            }
            Label {
                objectName: "addressLabel"
                Layout.fillWidth: true
                visible: viewer._address.length > 0
                text: viewer._address
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: Theme.text
                opacity: 0.8
            }
            Label {
                objectName: "coordinatesLabel"
                Layout.fillWidth: true
                text: viewerState.coordinatesText(viewer._latitude, viewer._longitude)
                font.pixelSize: 13
                color: Theme.text
                opacity: 0.6
            }
            FilledButton {
                id: mapsButton
                objectName: "openInMapsButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                implicitHeight: 48
                radius: 14
                fill: Theme.locationBlue
                text: "Open in Google Maps"
                Accessible.name: text
                onClicked: viewerState.openInMaps(viewer._latitude, viewer._longitude)
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    MapGlyph {
                        name: "openInNew"
                        size: 20
                        color: Theme.inkOnDark
                    }
                    Label {
                        text: mapsButton.text
                        color: Theme.inkOnDark
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
