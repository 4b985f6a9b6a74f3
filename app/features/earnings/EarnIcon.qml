import QtQuick
import Korvantis

// A single-colour 24 x 24 icon of the earnings pages, scaled to `size`.
PathIcon {
    property string name

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "refresh": "refresh_earn",
        "verified": "verified_earn",
        "bolt": "bolt_earn"
    })

    path: Icons[_variants[name] ?? name] ?? ""
}
