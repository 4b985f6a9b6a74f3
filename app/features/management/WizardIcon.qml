import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour icon of the community creation wizard, drawn on a 24 x 24 grid and scaled to
// `size`. Holes are cut with the even-odd rule.
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "badge": "badge_wizard",
        "shield": "shield_small",
        "edit": "edit_wizard",
        "link": "link_horizontal",
        "person_add": "person_add_wizard",
        "check_circle": "check_circle_wizard",
        "groups": "groups_wizard",
        "share": "share_wizard"
    })
}
