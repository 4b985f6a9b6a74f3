import QtQuick
import Korvantis

// A single-colour vector icon of the music picker and the games pages, drawn on a 24 x 24 grid
// and scaled to `size`.
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "mic": "voice",
        "play_arrow": "play",
        "refresh": "refresh_media",
        "search": "search_media",
        "star": "star_media"
    })
}
