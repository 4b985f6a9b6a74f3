pragma ComponentBehavior: Bound

import QtQuick
import Korvantis

// A profile picture (or the name's initial) on a 94 px disc inside a ring of 5 px dashes with
// 4 px gaps, clockwise from the top; what is left of the circumference widens the last gap.
Item {
    id: avatar

    property string avatarUrl
    property string username
    property color color: Theme.textOnBackground
    property real scale_: 1

    readonly property real _side: Math.min(width, height)
    readonly property real ringRadius: _side / 2 - 2
    readonly property real _circumference: 2 * Math.PI * ringRadius
    readonly property int dashCount: ringRadius > 0 ? Math.floor(_circumference / 9) : 0
    readonly property string initial: username.length > 0 ? username.charAt(0).toUpperCase() : "?"

    implicitWidth: 108 * scale_
    implicitHeight: 108 * scale_
    Accessible.role: Accessible.Graphic
    Accessible.name: "Profile picture of " + (username.length > 0 ? username : "this user")

    Canvas {
        id: ring
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (avatar.dashCount <= 0)
                return;
            const r = avatar.ringRadius;
            const sweep = 5 / avatar._circumference * 2 * Math.PI;
            const step = 9 / avatar._circumference * 2 * Math.PI;
            ctx.strokeStyle = Theme.profileRing;
            ctx.lineWidth = 2;
            ctx.lineCap = "butt";
            for (let i = 0; i < avatar.dashCount; ++i) {
                const start = -Math.PI / 2 + i * step;
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, r, start, start + sweep, false);
                ctx.stroke();
            }
        }
    }

    Avatar {
        anchors.centerIn: parent
        size: avatar._side * 94 / 108
        source: avatar.avatarUrl
        letter: avatar.initial
        discColor: Theme.profileSurface
        inkColor: avatar.color
        letterSize: 30 * avatar.scale_
    }
}
