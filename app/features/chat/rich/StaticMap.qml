import QtQuick
import Korvantis

// A still map of one point at zoom 14 with a red pin on it: no pan, zoom or turn under the
// pointer (taps reach the card around it). A light grey backdrop shows until the tiles arrive,
// and stays where they fail.
Rectangle {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property real latitude
    required property real longitude
    property real markerSize: 32
    property real pinSize: 28

    color: Theme.lightGrey
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: "Map"

    TileMap {
        id: map
        services: root.services
        objectName: "staticMap"
        anchors.fill: parent
        enabled: false
        latitude: root.latitude
        longitude: root.longitude
        zoom: 14
        // The chat's maps name the app's package in their tile requests.
        applicationId: "com.korvantis.app"
        markerLatitude: root.latitude
        markerLongitude: root.longitude
    }

    Item {
        width: root.markerSize
        height: root.markerSize
        x: map.markerPosition.x - width / 2
        y: map.markerPosition.y - height / 2
        MapGlyph {
            anchors.centerIn: parent
            name: "pin"
            size: root.pinSize
            color: Theme.danger
        }
    }
}
