import QtQuick
import Korvantis

// A ring of 5-pixel dashes with 4-pixel gaps, clockwise from twelve o'clock, drawn around a round
// avatar. The remainder of the circumference (under 9 pixels) widens the last gap.
Canvas {
    id: ring

    property color color: Theme.inkOnDark

    readonly property real _radius: width / 2
    readonly property real _circumference: 2 * Math.PI * _radius
    readonly property int dashCount: Math.floor(_circumference / 9)

    implicitWidth: 60
    implicitHeight: 60

    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (_circumference <= 0)
            return;
        const r = _radius;
        // The stroke is centred on the circle; keep it inside the canvas.
        const drawn = r - 1;
        const sweep = 5 / _circumference * 2 * Math.PI;
        const step = 9 / _circumference * 2 * Math.PI;
        ctx.strokeStyle = ring.color;
        ctx.lineWidth = 2;
        for (let i = 0; i < dashCount; ++i) {
            const start = -Math.PI / 2 + i * step;
            ctx.beginPath();
            ctx.arc(r, r, drawn, start, start + sweep, false);
            ctx.stroke();
        }
    }
}
