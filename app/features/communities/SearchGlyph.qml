import QtQuick
import Korvantis

// The search page's single-colour icons, drawn on a 24 x 24 grid and scaled to `size`.
PathIcon {
    id: glyph

    // A name from Icons.
    property string name

    path: Icons[glyph._variants[glyph.name] ?? glyph.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "public": "world"
    })
}
