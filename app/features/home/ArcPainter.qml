import QtQuick
import Korvantis

// The arc bar's fill: a dome 70 high whose top lies 30 below the box's top, turning into a sheet
// with rounded top corners as the Account Center is pulled up; and the rainbow along the arc.
Canvas {
    id: painter

    property real pagePosition: 0
    property real rainbow: 0
    property color color: Theme.nightPage
    property real sheetValue: 0
    readonly property real arcHeight: 70

    onPagePositionChanged: requestPaint()
    onRainbowChanged: requestPaint()
    onColorChanged: requestPaint()
    onSheetValueChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        const w = width, h = height, s = sheetValue;
        ctx.reset();
        const radius = HomeLayout.arcRadius(w);
        const cx = w / 2, cy = 30 + radius;
        const alpha = HomeLayout.arcHalfAngle(w);
        ctx.fillStyle = painter.color;
        ctx.beginPath();
        if (s > 0) {
            const top = 30 - 30 * s, r = 32 * s;
            ctx.moveTo(0, h);
            ctx.lineTo(0, top + r);
            ctx.arcTo(0, top, r, top, r);
            ctx.lineTo(w - r, top);
            ctx.arcTo(w, top, w, top + r, r);
            ctx.lineTo(w, h);
        } else {
            ctx.arc(cx, cy, radius, -Math.PI / 2 - alpha, -Math.PI / 2 + alpha, false);
            ctx.lineTo(w, h);
            ctx.lineTo(0, h);
        }
        ctx.closePath();
        ctx.fill();

        if (rainbow > 0.01) {
            const a = Math.max(0, Math.min(255, Math.round(rainbow * 255))) / 255;
            const gradient = ctx.createConicalGradient(cx, cy, -pagePosition * 6 * Math.PI);
            const colours = [Theme.homeRainbowRed, Theme.homeRainbowOrange, Theme.homeRainbowYellow,
                             Theme.homeRainbowGreen, Theme.homeRainbowBlue, Theme.homeRainbowViolet,
                             Theme.homeRainbowMagenta, Theme.homeRainbowRed];
            for (let i = 0; i < colours.length; ++i)
                gradient.addColorStop(i / 7, Theme.withAlpha(colours[i], a));
            ctx.strokeStyle = gradient;
            ctx.lineWidth = 1.5;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.arc(cx, cy, radius, -Math.PI / 2 - alpha, -Math.PI / 2 + alpha, false);
            ctx.stroke();
        }
    }
}
