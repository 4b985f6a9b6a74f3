import QtQuick
import QtQuick.Templates as T

// Held by a kit popup: the item that had the keys when the popup opened gets them back when it
// closes. Left alone, a closed popup hands the keys to the window, and the next Tab starts over
// from the top.
QtObject {
    id: keys

    property T.Popup popup: null

    property Item _before: null

    readonly property Connections _watch: Connections {
        target: keys.popup

        function onAboutToShow() {
            const window = keys.popup.parent ? keys.popup.parent.Window.window : null;
            keys._before = window ? window.activeFocusItem : null;
        }

        function onClosed() {
            const before = keys._before;
            keys._before = null;
            if (!before || !before.visible || !before.enabled)
                return;
            // Unless something took the keys meanwhile: they fell to the window or to the popup
            // that holds `before`.
            const window = before.Window.window;
            const now = window ? window.activeFocusItem : null;
            let holds = false;
            for (let item = before; item && !holds; item = item.parent)
                holds = item === now;
            if (now && now !== window.contentItem && !holds)
                return;
            before.forceActiveFocus(Qt.PopupFocusReason);
        }
    }
}
