import QtQuick
import Korvantis

// The icons of the shared-content tabs and the community search, on a 24 x 24 grid (drawn for
// this project).
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "gif": "gif_shared",
        "open": "openInNew",
        "person": "person_shared"
    })
}
