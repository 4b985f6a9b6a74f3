import QtQuick

// Held by a focus scope that shows over other content without being a popup (a drawer, a
// pulled-up sheet): as `holder` shows, `first` takes the keys; as it hides, what had them before
// gets them back. An item that hides keeps the keys otherwise, and Tab went on from a control
// nobody sees.
QtObject {
    id: keys

    property Item holder: null
    property Item first: null

    property Item _before: null

    readonly property Connections _watch: Connections {
        target: keys.holder

        function onVisibleChanged() {
            const holder = keys.holder;
            if (holder.visible) {
                keys._before = holder.Window.window ? holder.Window.window.activeFocusItem : null;
                keys.first.forceActiveFocus(Qt.PopupFocusReason);
                return;
            }
            const before = keys._before;
            keys._before = null;
            if (!holder.activeFocus)
                return;
            if (before && before.visible && before.enabled)
                before.forceActiveFocus(Qt.PopupFocusReason);
            else
                holder.focus = false;
        }
    }
}
