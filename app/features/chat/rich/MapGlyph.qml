import QtQuick
import QtQuick.Shapes
import Korvantis

// The small line icons of the location views, drawn on a 24-unit grid and scaled to `size`.
// name: "pin", "myLocation", "back", "openInNew".
PathIcon {
    id: glyph

    property string name: "pin"

    path: Icons[glyph._variants[glyph.name] ?? glyph.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "pin": "place"
    })
}
