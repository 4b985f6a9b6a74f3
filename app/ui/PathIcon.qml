import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour vector icon: one SVG path drawn on a 24 x 24 grid and scaled to `size`. The
// paths come from Icons; the icon sets (LoginIcon, ContentIcon, ...) pick them by name.
Item {
    id: icon

    property string path
    property color color: Theme.inkOnDark
    property real size: 24
    // Sets whose paths cut holes by direction-free overlap use the even-odd rule.
    property int fillRule: ShapePath.WindingFill

    implicitWidth: size
    implicitHeight: size

    ShapeHost {
        sourceComponent: Shape {
            width: 24
            height: 24
            scale: icon.size / 24
            transformOrigin: Item.TopLeft
            antialiasing: true

            ShapePath {
                strokeWidth: -1
                fillColor: icon.color
                fillRule: icon.fillRule
                PathSvg {
                    path: icon.path
                }
            }
        }
    }
}
