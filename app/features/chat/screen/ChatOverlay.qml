import QtQuick
import QtQuick.Controls
import Korvantis

// A full-window page over the chat (media viewer, map, full text) that closes when its page
// asks to and removes itself once closed. Made with the screen that opens it as its owner
// (createObject(owner, { parent: Overlay.overlay, ... })), so that it goes with that screen: a
// chat rebuilt on a resize leaves no stale page over the window.
OverlayPage {
    id: overlay

    property url source
    property var pageProperties: ({})
    // The page itself, made when the overlay is.
    readonly property alias page: page.item

    // The page draws its own background, over the dimmed window.
    dim: true
    fill: "transparent"
    accessibleName: page ? page.Accessible.name : ""

    // A modal popup stops presses reaching the items beneath it, but not their pointer handlers
    // (a drop card's tap would open the card again under the page): what lies beneath, the
    // window's content and the pages opened before this one, is disabled while it is open.
    property var _disabled: []
    onAboutToShow: {
        const layer = Overlay.overlay;
        const own = contentItem ? contentItem.parent : null;
        const beneath = [];
        const content = layer.parent.children;
        for (let i = 0; i < content.length; ++i) {
            if (content[i] !== layer && content[i].enabled)
                beneath.push(content[i]);
        }
        const pages = layer.children;
        for (let i = 0; i < pages.length; ++i) {
            if (pages[i] !== own && pages[i].visible && pages[i].enabled)
                beneath.push(pages[i]);
        }
        for (const item of beneath)
            item.enabled = false;
        _disabled = beneath;
    }
    onAboutToHide: _restore()
    Component.onDestruction: _restore()
    // The overlay layer drops its popups (closing them) while the window is torn down: what lay
    // beneath is going away then and must not be touched.
    function _restore() {
        if (parent === null) {
            _disabled = [];
            return;
        }
        for (const item of _disabled) {
            if (item)
                item.enabled = true;
        }
        _disabled = [];
    }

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

    // Closed by its page or the user, not by the window going away: the place to hand the focus
    // back to what lies beneath.
    signal dismissed()
    onClosed: {
        if (parent !== null)
            dismissed();
        destroy();
    }
}
