import QtQuick
import QtQuick.Shapes
import Korvantis

// A rounded box filled with a gradient from its top left to its bottom right corner, through
// `middle` halfway (the mix of the two ends unless set).
Shape {
    id: box

    property real radius: 0
    property color start: Theme.shade
    property color end: Theme.inkOnDark
    property color middle: Qt.rgba((start.r + end.r) / 2, (start.g + end.g) / 2,
                                   (start.b + end.b) / 2, (start.a + end.a) / 2)

    readonly property real _r: Math.min(radius, width / 2, height / 2)

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: box.width; y2: box.height
            GradientStop { position: 0; color: box.start }
            GradientStop { position: 0.5; color: box.middle }
            GradientStop { position: 1; color: box.end }
        }
        startX: box._r; startY: 0
        PathLine { x: box.width - box._r; y: 0 }
        PathArc { x: box.width; y: box._r; radiusX: box._r; radiusY: box._r }
        PathLine { x: box.width; y: box.height - box._r }
        PathArc { x: box.width - box._r; y: box.height; radiusX: box._r; radiusY: box._r }
        PathLine { x: box._r; y: box.height }
        PathArc { x: 0; y: box.height - box._r; radiusX: box._r; radiusY: box._r }
        PathLine { x: 0; y: box._r }
        PathArc { x: box._r; y: 0; radiusX: box._r; radiusY: box._r }
    }
}
