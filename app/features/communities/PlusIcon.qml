import QtQuick
import Korvantis

// The plus button of the communities page header: shrinks to 0.8 while pressed and grows back on
// release. Only a release on the button counts as a tap; a press that slides off calls nothing.
Item {
    id: plus


    signal tapped()

    // The press scale, 0.8 to 1.0.
    property real _scale: 1.0
    readonly property int _fullDuration: 110

    implicitWidth: 34
    implicitHeight: 34
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Create a community"
    Accessible.onPressAction: plus.tapped()

    function _animateTo(target: real) {
        pressAnimation.stop();
        pressAnimation.to = target;
        // A partly run press runs back only over the rest of the way.
        pressAnimation.duration = plus._fullDuration * Math.abs(target - plus._scale) / 0.2;
        pressAnimation.start();
    }

    NumberAnimation {
        id: pressAnimation
        target: plus
        property: "_scale"
    }

    Canvas {
        id: painter
        objectName: "plusPainter"
        anchors.fill: parent
        scale: plus._scale

        readonly property color color: Theme.text
        onColorChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const arm = width * 0.38;
            const cx = width / 2;
            const cy = height / 2;
            ctx.strokeStyle = painter.color;
            ctx.lineWidth = 2.6;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.moveTo(cx - arm, cy);
            ctx.lineTo(cx + arm, cy);
            ctx.moveTo(cx, cy - arm);
            ctx.lineTo(cx, cy + arm);
            ctx.stroke();
        }
    }

    MouseArea {
        objectName: "plusTapArea"
        anchors.fill: parent
        onPressed: plus._animateTo(0.8)
        onReleased: plus._animateTo(1.0)
        onCanceled: plus._animateTo(1.0)
        onClicked: plus.tapped()
    }
}
