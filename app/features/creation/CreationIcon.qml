import QtQuick
import QtQuick.Shapes
import Korvantis

// The icons of the editor's sheets, by name, in the size and colour given.
PathIcon {
    id: icon

    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "link": "link_creation"
    })
}
