import QtQuick
import QtQuick.Controls
import Korvantis

// The bottom sheet: a floating panel 10 px from the window's sides and bottom, rounded
// 30 px, a drag handle on top and the content under it, at most `heightFactor` of the window
// tall. Tapping outside or Escape closes it. `docked` sets it against the window's sides and
// bottom instead, rounded on top only, over a dimmed window. A sheet that lays out its own
// content (a contentItem of its own, sized by `implicitHeight`) gives its own padding.
Popup {
    id: frame

    property real heightFactor: 0.78
    default property alias content: body.data
    // The content's own height (set by the user); the panel grows up to its limit.
    property real bodyHeight: 0
    property bool docked: false
    property color fill: Theme.sheetBackground
    property color outline: docked ? "transparent" : Theme.sheetBorder
    property real radius: docked ? 24 : 30

    readonly property real _windowHeight: parent ? parent.height : 640
    readonly property real _margin: docked ? 0 : 10

    parent: Overlay.overlay
    // A sheet of a pane of the wide shell opens over that pane, as its snack bars do.
    // One given another parent by its owner (a chat, a viewer) stays where it was put.
    property bool _placedByOwner: false
    Component.onCompleted: _placedByOwner = parent !== Overlay.overlay
    onAboutToShow: if (!_placedByOwner) parent = LayoutMetrics.paneOf(frame) ?? Overlay.overlay
    modal: true
    // Keys go to the newest sheet, so Escape closes the one on top.
    focus: true
    readonly property FocusReturn _keys: FocusReturn { popup: frame }
    dim: docked
    padding: 0
    x: _margin
    width: parent ? parent.width - 2 * _margin : 360
    height: Math.min(_windowHeight * heightFactor, bodyHeight + 26)
    y: _windowHeight - height - _margin
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // What a screen reader calls it; its heading when not given.
    property string accessibleName
    // Its heading, followed while it shows: content loaded or changed later names it too.
    readonly property PanelHeading _heading: PanelHeading {
        root: frame.contentItem
        active: frame.visible && frame.accessibleName === ""
        onTextChanged: frame._nameForReaders()
    }
    // While it is open, what it covers is not read.
    readonly property ReaderCover _cover: ReaderCover {
        overlay: frame.contentItem
        active: frame.visible && frame.modal
    }
    function _nameForReaders() {
        // The popup's own item is what readers see; its background sits in it.
        if (visible && background)
            background.parent.Accessible.name = accessibleName || _heading.text;
    }
    onVisibleChanged: _nameForReaders()
    onAccessibleNameChanged: _nameForReaders()

    background: Rectangle {
        PressStop {}
        radius: frame.radius
        color: frame.fill
        border.width: frame.outline.a > 0 ? 1 : 0
        border.color: frame.outline
        // Docked, the lower corners meet the window's edge square.
        Rectangle {
            visible: frame.docked
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: frame.radius
            color: frame.fill
        }
    }

    contentItem: Item {
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 42
            height: 4
            radius: 2
            color: Theme.sheetHandle
        }
        Item {
            id: body
            anchors.top: handle.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
