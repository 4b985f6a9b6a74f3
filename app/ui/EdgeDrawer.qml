import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's drawer: slides in from the window's bottom edge (or `edge`), the whole window's
// width, rounded on the side that faces the window, modal. Its height is the content's up to
// `heightFactor` of the window. A drawer of a pane of the wide shell opens over that pane
// instead, as its snack bars do.
Drawer {
    id: drawer

    property real heightFactor: 0.8
    // The content's own height (set by the user); the drawer grows up to its limit.
    property real bodyHeight: 0
    property real radius: 24
    property color fill: Theme.sheetBackground

    // The pane it opens over, found as it opens; null: the window. The size of that area.
    property Item _pane: null
    readonly property real areaWidth: _pane ? _pane.width : parent ? parent.Window.width : 0
    readonly property real areaHeight: _pane ? _pane.height : parent ? parent.Window.height : 0

    // Over a pane it is drawn on the window's overlay at the pane's place: a drawer parented to
    // the pane itself slides in from the pane's offset, past the window's bottom edge.
    x: _pane && parent ? _pane.mapToItem(parent, 0, 0).x : 0
    onAboutToShow: {
        _pane = LayoutMetrics.paneOf(drawer);
        if (_pane)
            parent = Overlay.overlay;
    }

    edge: Qt.BottomEdge
    modal: true
    focus: true
    readonly property FocusReturn _keys: FocusReturn { popup: drawer }
    padding: 0
    // What a screen reader calls it; its heading when not given.
    property string accessibleName
    // Its heading, followed while it shows: content loaded or changed later names it too.
    readonly property PanelHeading _heading: PanelHeading {
        root: drawer.contentItem
        active: drawer.visible && drawer.accessibleName === ""
        onTextChanged: drawer._nameForReaders()
    }
    // While it is open, what it covers is not read.
    readonly property ReaderCover _cover: ReaderCover {
        overlay: drawer.contentItem
        active: drawer.visible && drawer.modal
    }
    function _nameForReaders() {
        // The popup's own item is what readers see; its background sits in it.
        if (visible && background)
            background.parent.Accessible.name = accessibleName || _heading.text;
    }
    onVisibleChanged: _nameForReaders()
    onAccessibleNameChanged: _nameForReaders()
    width: edge === Qt.BottomEdge || edge === Qt.TopEdge ? areaWidth : implicitWidth
    height: edge === Qt.BottomEdge || edge === Qt.TopEdge
            ? Math.min(Math.round(areaHeight * heightFactor), bodyHeight) : areaHeight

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
