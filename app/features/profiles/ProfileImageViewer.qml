import QtQuick
import QtQuick.Controls
import Korvantis

// A photo over the whole window on a dark scrim, fitted, zoomable with the wheel or a pinch and
// movable; a click closes it.
OverlayPage {
    id: viewer

    property string imageUrl

    // The page behind shows dimmed through the scrim.
    dim: true
    fill: Theme.scrimViewer
    accessibleName: "Profile photo"

    BusyIndicator {
        anchors.centerIn: parent
        visible: image.status === Image.Loading
        running: visible
        Accessible.name: "Loading"
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width * image.scale
        contentHeight: height * image.scale
        Image {
            id: image
            width: flick.width
            height: flick.height
            source: viewer.imageUrl
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            transformOrigin: Item.TopLeft

            // Inside the Flickable, which keeps a press for itself: a handler outside it never
            // saw the tap. The picture fills the page, its dark margins included; a drag still
            // moves the zoomed picture.
            MouseArea {
                objectName: "photoViewerCloseArea"
                anchors.fill: parent
                Accessible.role: Accessible.Button
                activeFocusOnTab: true
                Accessible.name: "Close photo"
                Accessible.onPressAction: viewer.close()
                onClicked: viewer.close()
            }
        }
        PinchHandler {
            target: image
            minimumScale: 1
            maximumScale: 4
        }
        WheelHandler {
            target: image
            property: "scale"
            acceptedModifiers: Qt.NoModifier
        }
    }
}
