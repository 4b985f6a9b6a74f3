import QtQuick
import Korvantis

// The icons of the channel controls, the lock sheet and the monetisation card (24 x 24 grid).
PathIcon {
    id: icon

    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "lock": "lock_controls",
        "timer": "timer_controls",
        "check": "check_controls"
    })
}
