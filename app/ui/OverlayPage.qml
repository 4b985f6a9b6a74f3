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
    readonly property FocusReturn _keys: FocusReturn { popup: page }
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // What a screen reader calls it; its heading when not given.
    property string accessibleName
    // Its heading, followed while it shows: content loaded or changed later names it too.
    readonly property PanelHeading _heading: PanelHeading {
        root: page.contentItem
        active: page.visible && page.accessibleName === ""
        onTextChanged: page._nameForReaders()
    }
    // While it is open, what it covers is not read.
    readonly property ReaderCover _cover: ReaderCover {
        overlay: page.contentItem
        active: page.visible && page.modal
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
        color: page.fill
    }
}
