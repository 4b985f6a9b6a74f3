import QtQuick
import Korvantis

// A single-colour vector icon of the login screen, drawn on a 24 x 24 grid and scaled to `size`.
PathIcon {
    id: icon

    // A name from Icons: "add", "close", "check", "arrow_forward", "alternate_email",
    // "lock", "shield", "dark_mode", "light_mode", "chevron_right", "expand_more",
    // "open_in_full", "person", "verified", "notifications".
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "shield": "shield_login",
        "notifications": "bell"
    })
}
