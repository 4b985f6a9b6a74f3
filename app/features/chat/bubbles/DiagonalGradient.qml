import QtQuick
import QtQuick.Shapes
import Korvantis

// A rounded box filled with a gradient from its top left to its bottom right corner, through
// `middle` halfway (the mix of the two ends unless set).
Item {
    id: box

    property real radius: 0
    property color start: Theme.shade
    property color end: Theme.inkOnDark
    property color middle: Qt.rgba((start.r + end.r) / 2, (start.g + end.g) / 2,
                                   (start.b + end.b) / 2, (start.a + end.a) / 2)

    readonly property real _r: Math.min(radius, width / 2, height / 2)

    ShapeHost {
        anchors.fill: parent
        sourceComponent: Shape {
            id: fill

            readonly property real r: box._r

            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: fill.width; y2: fill.height
                    GradientStop { position: 0; color: box.start }
                    GradientStop { position: 0.5; color: box.middle }
                    GradientStop { position: 1; color: box.end }
                }
                startX: fill.r; startY: 0
                PathLine { x: fill.width - fill.r; y: 0 }
                PathArc { x: fill.width; y: fill.r; radiusX: fill.r; radiusY: fill.r }
                PathLine { x: fill.width; y: fill.height - fill.r }
                PathArc { x: fill.width - fill.r; y: fill.height; radiusX: fill.r; radiusY: fill.r }
                PathLine { x: fill.r; y: fill.height }
                PathArc { x: 0; y: fill.height - fill.r; radiusX: fill.r; radiusY: fill.r }
                PathLine { x: 0; y: fill.r }
                PathArc { x: fill.r; y: 0; radiusX: fill.r; radiusY: fill.r }
            }
        }
    }
}
