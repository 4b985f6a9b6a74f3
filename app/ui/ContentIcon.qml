import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour icon of the message attachments (cards, video player, media viewer), drawn on
// a 24 x 24 grid and scaled to `size`. Holes are cut with the even-odd rule.
PathIcon {
    id: icon

    // A name from Icons.
    property string name

    path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "forward": "forward_message"
    })
}
