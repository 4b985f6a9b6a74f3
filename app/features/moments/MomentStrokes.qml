import QtQuick

// Freehand strokes over an area: points are fractions of the area, widths already clamped.
Canvas {
    id: canvas

    // [{color, width, points: [x0, y0, x1, y1, ...]}]
    property var strokes: []

    onStrokesChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        for (const stroke of strokes) {
            const points = stroke.points;
            ctx.strokeStyle = stroke.color;
            ctx.lineWidth = stroke.width;
            ctx.beginPath();
            ctx.moveTo(points[0] * width, points[1] * height);
            for (let i = 2; i + 1 < points.length; i += 2)
                ctx.lineTo(points[i] * width, points[i + 1] * height);
            ctx.stroke();
        }
    }
}
