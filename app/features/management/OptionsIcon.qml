import QtQuick
import Korvantis

// The icons of the options drawer, the report sheet and the saved-messages page, on a 24 x 24
// grid (Material Icons paths, Apache-2.0).
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "image": "image_options",
        "gif": "gif_options",
        "broken_image": "broken"
    })
}
