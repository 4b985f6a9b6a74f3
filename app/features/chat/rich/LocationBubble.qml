import QtQuick
import QtQuick.Layouts
import Korvantis

// A shared place: a small still map of the point (or "Map" without one), the place's name and
// address, its coordinates and "Tap to open". A tap asks for the full-screen map when the row
// has a position.
Rectangle {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var row
    property real windowWidth: 390

    readonly property var _view: PlaceRules.location(row)
    readonly property color _muted: Theme.inkMuted

    signal locationRequested(var location)

    // At most 400 on wide windows, else 72 % of the window.
    implicitWidth: windowWidth >= 768 ? 400 : windowWidth * 0.72
    implicitHeight: Math.max(72, texts.implicitHeight) + 20
    radius: 14
    color: Theme.locationBubble
    Accessible.role: Accessible.Button
    Accessible.name: "Location: " + _view.title

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Item {
            Layout.preferredWidth: 96
            Layout.preferredHeight: 72
            Layout.alignment: Qt.AlignTop
            Rectangle {
                anchors.fill: parent
                visible: !root._view.hasPosition
                radius: 10
                color: Theme.locationMapPlaceholder
                Text {
                    objectName: "locationNoMap"
                    anchors.centerIn: parent
                    text: "Map"
                    font.pixelSize: 13
                    color: root._muted
                }
            }
            Loader {
                anchors.fill: parent
                active: root._view.hasPosition
                sourceComponent: StaticMap {
                    services: root.services
                    radius: 10
                    latitude: root._view.latitude
                    longitude: root._view.longitude
                }
            }
        }

        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Text {
                objectName: "locationTitle"
                Layout.fillWidth: true
                text: root._view.title
                elide: Text.ElideRight
                font.pixelSize: 14
                font.bold: true
                color: Theme.ink
            }
            Text {
                Layout.fillWidth: true
                // An empty line keeps its place when there is no address.
                text: root._view.address !== "" ? root._view.address : " "
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.eventText
            }
            Text {
                objectName: "locationCoordinates"
                Layout.fillWidth: true
                text: root._view.coordinates
                elide: Text.ElideRight
                font.pixelSize: 11
                color: root._muted
            }
            Text {
                text: "Tap to open"
                font.pixelSize: 11
                color: root._muted
            }
        }
    }

    TapHandler {
        enabled: root._view.hasPosition
        onTapped: root.locationRequested({ title: root._view.name, address: root._view.address,
                                           latitude: root._view.latitude,
                                           longitude: root._view.longitude })
    }
}
