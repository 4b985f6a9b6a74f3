import QtQuick
import QtQuick.Controls
import Korvantis

// The map viewer as a full-window page over its parent that fades in over 260 ms.
OverlayPage {
    id: page

    objectName: "locationViewerPage"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var location

    // The chat dims under the page while it fades in.
    dim: true

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 260
            easing.type: Easing.OutCubic
        }
    }

    contentItem: LocationMapViewer {
        services: page.services
        location: page.location
        onCloseRequested: page.close()
    }
}
