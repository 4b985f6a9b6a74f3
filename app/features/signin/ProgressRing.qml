import QtQuick
import QtQuick.Shapes
import Korvantis

// A small white progress ring, turning while it shows in a visible window. A file of its own: a
// bound file's inline component cannot be made by the host's loader.
ShapeHost {
    id: ring

    sourceComponent: Shape {
        RotationAnimation on rotation {
            running: ring.visible && ring.Window.visibility !== Window.Hidden && ring.Window.visibility !== Window.Minimized
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
        ShapePath {
            strokeColor: Theme.inkOnDark
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 6
                centerY: 6
                radiusX: 5
                radiusY: 5
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
