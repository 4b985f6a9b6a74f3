import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's drawer: slides in from the window's bottom edge (or `edge`), the whole window's
// width, rounded on the side that faces the window, modal. Its height is the content's up to
// `heightFactor` of the window.
Drawer {
    id: drawer

    property real heightFactor: 0.8
    // The content's own height (set by the user); the drawer grows up to its limit.
    property real bodyHeight: 0
    property real radius: 24
    property color fill: Theme.sheetBackground

    readonly property real _windowWidth: parent ? parent.Window.width : 0
    readonly property real _windowHeight: parent ? parent.Window.height : 0

    edge: Qt.BottomEdge
    modal: true
    focus: true
    padding: 0
    // What a screen reader calls it; its heading when not given.
    property string accessibleName
    function _nameForReaders() {
        // The popup's own item is what readers see; its background sits in it.
        if (visible && background)
            background.parent.Accessible.name = accessibleName || AccessibleNames.headingOf(contentItem);
    }
    onVisibleChanged: _nameForReaders()
    onAccessibleNameChanged: _nameForReaders()
    width: edge === Qt.BottomEdge || edge === Qt.TopEdge ? _windowWidth : implicitWidth
    height: edge === Qt.BottomEdge || edge === Qt.TopEdge
            ? Math.min(Math.round(_windowHeight * heightFactor), bodyHeight) : _windowHeight

    background: Rectangle {
        PressStop {}
        color: drawer.fill
        radius: drawer.radius
        // Square off the side that meets the window's edge.
        Rectangle {
            color: drawer.fill
            width: drawer.edge === Qt.LeftEdge || drawer.edge === Qt.RightEdge ? drawer.radius : parent.width
            height: drawer.edge === Qt.BottomEdge || drawer.edge === Qt.TopEdge ? drawer.radius : parent.height
            x: drawer.edge === Qt.RightEdge ? parent.width - width : 0
            y: drawer.edge === Qt.BottomEdge ? parent.height - height : 0
        }
    }
}
