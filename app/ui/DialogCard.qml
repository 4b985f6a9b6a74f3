import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's dialog: a modal card centred in the window over a dimmed backdrop, at most
// `maxWidth` wide and 24 px from the window's sides, with an `outline` if given. Escape or a tap
// outside closes it unless `closePolicy` says otherwise.
Popup {
    id: card

    property real maxWidth: 360
    property real radius: 20
    property color fill: Theme.panelBackground
    property color outline: "transparent"
    // What a screen reader calls the card; its heading when not given.
    property string accessibleName

    parent: Overlay.overlay
    // A dialog of a pane of the wide shell is centred in that pane, as its snack bars are.
    // One given another parent by its owner (a chat, a viewer) stays where it was put.
    property bool _placedByOwner: false
    Component.onCompleted: _placedByOwner = parent !== Overlay.overlay
    onAboutToShow: if (!_placedByOwner) parent = LayoutMetrics.paneOf(card) ?? Overlay.overlay
    // Whole pixels: a card centred on a half pixel blurs its text.
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: Math.min(maxWidth, (parent ? parent.width : maxWidth) - 48)
    modal: true
    dim: true
    focus: true
    readonly property FocusReturn _keys: FocusReturn { popup: card }
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Its heading, followed while it shows: content loaded or changed later names it too.
    readonly property PanelHeading _heading: PanelHeading {
        root: card.contentItem
        active: card.visible && card.accessibleName === ""
        onTextChanged: card._nameForReaders()
    }
    // While it is open, what it covers is not read.
    readonly property ReaderCover _cover: ReaderCover {
        overlay: card.contentItem
        active: card.visible && card.modal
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
        radius: card.radius
        color: card.fill
        border.width: card.outline.a > 0 ? 1 : 0
        border.color: card.outline
    }
}
