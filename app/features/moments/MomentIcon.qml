import QtQuick
import QtQuick.Shapes
import Korvantis

// The moment viewer's own single-colour icons on a 24 x 24 grid, scaled to `size`.
Item {
    id: icon

    property string name
    property color color: Theme.inkOnDark
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "close": "close_moment",
        "next": "forward",
        "chevron_right": "chevron_right_moment",
        "copy": "copy_moment",
        "send": "send_moment",
        "warning": "warning_moment",
        "lock": "lock_moment",
        "verified": "verified_moment",
        "check_circle": "check_circle_moment"
    })

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                path: Icons[icon._variants[icon.name] ?? icon.name] || ""
            }
        }
    }
}
