import QtQuick
import Korvantis

// The library sheet's own single-colour icons, drawn on a 24 x 24 grid and scaled to `size`.
PathIcon {
    id: icon

    // One of the keys of _paths.
    property string name

    path: icon._paths[icon.name] ?? ""

    readonly property var _paths: ({
        "graphic_eq": "M7 18h2V6H7v12zm4 4h2V2h-2v20zm-8-8h2v-4H3v4zm12 4h2V6h-2v12zm4-8v4h2v-4h-2z",
        "mosaic": "M3 5v14c0 1.1.89 2 2 2h6V3H5c-1.11 0-2 .9-2 2zm16-2h-6v8h8V5c0-1.1-.9-2-2-2zm-6 18h6c1.1 0 2-.9 2-2v-6h-8v8z",
        "send": "M2.01 21L23 12 2.01 3 2 10l15 2-15 2z"
    })
}
