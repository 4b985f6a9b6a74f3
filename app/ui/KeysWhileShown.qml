import QtQuick

// Held by a focus scope that shows over other content without being a popup (a drawer, a
// pulled-up sheet, a screen's own page stack): as `holder` shows, `first` (if any; else what
// shows in it) takes the keys; as it hides, what had them before gets them back. An item that
// hides keeps the keys otherwise, and Tab went on from a control nobody sees.
QtObject {
    id: keys

    property Item holder: null
    property Item first: null

    property Item _before: null

    // Notes what has the keys now as what gets them back: for a holder whose content takes the
    // keys while it is being shown (a page pushed on a hidden stack), called before that.
    function remember() {
        const window = holder ? holder.Window.window : null;
        _before = window ? window.activeFocusItem : null;
    }

    readonly property Connections _watch: Connections {
        target: keys.holder

        function onVisibleChanged() {
            const holder = keys.holder;
            if (holder.visible) {
                if (!keys._before)
                    keys.remember();
                if (keys.first)
                    keys.first.forceActiveFocus(Qt.PopupFocusReason);
                return;
            }
            const before = keys._before;
            keys._before = null;
            // Once every binding has seen it hide: what it covered may show only then.
            Qt.callLater(() => {
                if (!holder.activeFocus || holder.visible)
                    return;
                if (before && before.visible && before.enabled)
                    before.forceActiveFocus(Qt.PopupFocusReason);
                else
                    holder.focus = false;
            });
        }
    }
}
