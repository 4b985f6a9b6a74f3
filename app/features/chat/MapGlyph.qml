import QtQuick
import QtQuick.Shapes
import Korvantis

// The small line icons of the location views, drawn on a 24-unit grid and scaled to `size`.
// name: "pin", "myLocation", "back", "openInNew".
PathIcon {
    id: glyph

    property string name: "pin"

    path: glyph._paths[glyph.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    readonly property var _paths: ({
        "pin": "M12 2C8.13 2 5 5.13 5 9c0 5.25 7 13 7 13s7-7.75 7-13c0-3.87-3.13-7-7-7z"
               + "M12 11.5a2.5 2.5 0 1 1 0-5 2.5 2.5 0 0 1 0 5z",
        "myLocation": "M12 4a8 8 0 1 1 0 16 8 8 0 0 1 0-16z"
                      + "M12 6a6 6 0 1 0 0 12 6 6 0 0 0 0-12z"
                      + "M12 8.5a3.5 3.5 0 1 1 0 7 3.5 3.5 0 0 1 0-7z"
                      + "M11 1h2v3h-2zM11 20h2v3h-2zM1 11h3v2H1zM20 11h3v2h-3z",
        "back": "M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20z",
        "openInNew": "M19 19H5V5h7V3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-7h-2z"
                     + "M14 3v2h3.59l-9.83 9.83 1.41 1.41L19 6.41V10h2V3z"
    })
}
