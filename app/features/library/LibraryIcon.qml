import QtQuick
import Korvantis

// The library sheet's own single-colour icons, drawn on a 24 x 24 grid and scaled to `size`.
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon.name] ?? ""

}
