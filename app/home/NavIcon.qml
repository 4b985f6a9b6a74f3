import QtQuick

// The navigation bar's two destination icons: the house (communities) and the money sign
// (earnings), which pulses in a loop.
Item {
    id: icon

    // "home" or "money"
    property string kind: "home"
    property bool isDark: true

    Canvas {
        id: house
        visible: icon.kind === "home"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            const w = width, h = height;
            ctx.reset();
            ctx.fillStyle = icon.isDark ? "white" : "black";
            ctx.beginPath();
            ctx.moveTo(w * 0.5, h * 0.12);
            ctx.lineTo(w * 0.9, h * 0.48);
            ctx.lineTo(w * 0.78, h * 0.48);
            ctx.lineTo(w * 0.78, h * 0.88);
            ctx.lineTo(w * 0.58, h * 0.88);
            ctx.lineTo(w * 0.58, h * 0.64);
            ctx.lineTo(w * 0.42, h * 0.64);
            ctx.lineTo(w * 0.42, h * 0.88);
            ctx.lineTo(w * 0.22, h * 0.88);
            ctx.lineTo(w * 0.22, h * 0.48);
            ctx.lineTo(w * 0.1, h * 0.48);
            ctx.closePath();
            ctx.fill();
        }
        onWidthChanged: requestPaint()
        Connections {
            target: icon
            function onIsDarkChanged() { house.requestPaint(); }
        }
    }

    Rectangle {
        visible: icon.kind === "money"
        anchors.centerIn: parent
        width: parent.width * 0.82
        height: width
        radius: width / 2
        color: "#22c55e"

        Text {
            anchors.centerIn: parent
            text: "$"
            color: "white"
            font.bold: true
            font.pixelSize: parent.width * 0.62
        }

        SequentialAnimation on scale {
            running: icon.kind === "money" && icon.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 1.08; duration: 700; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 1.08; to: 1; duration: 700; easing.type: Easing.InOutQuad }
        }
    }
}
