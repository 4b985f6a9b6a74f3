import QtQuick
import Korvantis

// A single-colour icon of the community settings page, drawn on a 24 x 24 grid.
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "delete": "trash"
    })
}
