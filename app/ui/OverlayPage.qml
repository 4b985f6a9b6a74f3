import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's full-window overlay: a modal page over everything (viewers, pickers, blocking
// notices), without padding, on `fill`. Escape closes it unless `closePolicy` says otherwise.
Popup {
    id: page

    property color fill: Theme.pageBackground

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        PressStop {}
        color: page.fill
    }
}
