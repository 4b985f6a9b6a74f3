import QtQuick
import QtQuick.Shapes
import Korvantis

// The moment viewer's own single-colour icons on a 24 x 24 grid, scaled to `size`.
PathIcon {
    id: icon

    property string name

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "next": "forward",
        "chevron_right": "chevron_right_moment",
        "copy": "copy_moment",
        "send": "send_moment",
        "warning": "warning_moment",
        "lock": "lock_moment",
        "verified": "verified_moment",
        "check_circle": "check_circle_moment"
    })

    path: Icons[icon._variants[icon.name] ?? icon.name] || ""
    fillRule: ShapePath.OddEvenFill
}
