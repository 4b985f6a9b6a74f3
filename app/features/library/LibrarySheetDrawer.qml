import QtQuick
import QtQuick.Controls
import Korvantis

// The "Add to message" sheet as a modal bottom sheet of 68 % of its area's height: a drag
// down or a tap outside closes it; it destroys itself once closed. LibrarySheetExt makes it.
EdgeDrawer {
    id: drawer

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property alias sheet: body
    property alias giphy: body.giphy
    property alias handlesMeme: body.handlesMeme
    property alias handlesSticker: body.handlesSticker
    property alias handlesMusic: body.handlesMusic

    objectName: "librarySheetDrawer"
    height: Math.round(areaHeight * 0.68)
    // The sheet draws its own body.
    fill: "transparent"
    onClosed: destroy()

    LibrarySheet {
        id: body
        services: drawer.services

        anchors.fill: parent
        onCloseRequested: drawer.close()
    }
}
