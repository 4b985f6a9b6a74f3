import QtQuick
import Korvantis

// The thoughts ring: 22 arcs 1.5 px wide, each a little over half of its share of the circle.
Canvas {
    id: ring

    property color color: Theme.text

    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const r = width / 2;
        ctx.strokeStyle = ring.color;
        ctx.lineWidth = 1.5;
        const step = 2 * Math.PI / 22;
        for (let i = 0; i < 22; ++i) {
            ctx.beginPath();
            ctx.arc(r, r, r - 0.75, i * step, i * step + 0.55 * step, false);
            ctx.stroke();
        }
    }
}
