import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour 24 x 24 icon of the inbox and forward screens, scaled to `size`.
Item {
    id: glyph

    property string name
    property color color: Theme.inkOnDark
    property real size: 24

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "arrow_back": "back",
        "close": "close_wizard",
        "refresh": "refresh_earn",
        "delete": "trash",
        "error_outline": "error_outline_inbox",
        "groups": "groups_inbox",
        "chat": "chat_inbox",
        "forward": "forward_inbox",
        "search_off": "search_off_inbox",
        "send": "send_inbox"
    })

    implicitWidth: size
    implicitHeight: size

    Shape {
        width: 24
        height: 24
        scale: glyph.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            fillColor: glyph.color
            PathSvg { path: Icons[glyph._variants[glyph.name] ?? glyph.name] ?? "" }
        }
    }
}
