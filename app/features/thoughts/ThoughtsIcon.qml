import QtQuick
import QtQuick.Shapes
import Korvantis

// The thoughts strip's icons, by name, on a 24 x 24 grid.
PathIcon {
    id: icon

    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "smile": "smile_thoughts",
        "music": "music_thoughts",
        "person": "person_thoughts",
        "pencil": "pencil_thoughts",
        "delete": "delete_thoughts",
        "play": "play_thoughts",
        "pause": "pause_thoughts"
    })
}
