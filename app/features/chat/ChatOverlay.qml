import QtQuick
import QtQuick.Controls
import Korvantis

// A full-window page over the chat (media viewer, map, full text) that closes when its page
// asks to and removes itself once closed.
Popup {
    id: overlay

    property url source
    property var pageProperties: ({})
    // The page itself, made when the overlay is.
    readonly property alias page: page.item

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    // Takes the keyboard from the chat, so that Escape reaches the page and then the overlay.
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: null

    Loader {
        id: page
        anchors.fill: parent
        focus: true
        Component.onCompleted: setSource(overlay.source, overlay.pageProperties)
        Connections {
            target: page.item
            ignoreUnknownSignals: true
            function onCloseRequested() { overlay.close() }
        }
    }

    onClosed: destroy()
}
