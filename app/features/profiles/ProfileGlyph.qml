import QtQuick
import Korvantis

// A single-colour 24 x 24 icon of the profile screens (settings, editors, another user's profile,
// follow lists, help centre), scaled to `size`; drawn as paths so they keep the text colour.
PathIcon {
    id: glyph

    property string name

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "note": "music",
        "link": "link_horizontal",
        "logout": "logout_profile",
        "more": "more_profile"
    })

    path: Icons[_variants[name] ?? name] ?? ""
}
