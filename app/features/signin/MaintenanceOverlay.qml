import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Korvantis

// The dialog that blocks the login screen while the service is under maintenance. It has no
// way out: no button, the barrier and the back action do not close it. Same dark look in both
// themes. The owner opens it with open().
DialogCard {
    id: overlay

    // The dialog's title.
    property string title
    // The message below the rule.
    property string message
    // Expected-back text, or null/empty for none (then no pill is shown).
    property var eta: null

    readonly property bool hasEta: typeof eta === "string" && eta.length > 0
    // 1 to 3 full stops behind "Working on it".
    readonly property int dots: _dots
    property int _dots: 1
    property real _glow: 0.6

    readonly property color _orange: Theme.warning
    readonly property var _easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    closePolicy: Popup.NoAutoClose
    maxWidth: 340
    padding: 28
    radius: 24
    fill: Theme.maintenanceCard
    outline: Theme.maintenanceOrangeBorder

    Overlay.modal: Rectangle {
        color: Theme.maintenanceScrim
    }

    onAboutToShow: {
        _dots = 1;
        wrenchGrow.restart();
    }

    contentItem: Column {
        spacing: 14

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84

            // The pulsing glow: orange at 0.35 g fading out over a blur of 32 g beyond a
            // spread of 4 g.
            ShapeHost {
                id: glowHost
                anchors.centerIn: parent
                sourceComponent: Shape {
                    id: glowShape
                    readonly property real reach: 42 + 4 * overlay._glow + 32 * overlay._glow
                    width: 2 * reach
                    height: 2 * reach
                    ShapePath {
                        strokeWidth: -1
                        fillGradient: RadialGradient {
                            centerX: glowShape.reach
                            centerY: glowShape.reach
                            focalX: centerX
                            focalY: centerY
                            centerRadius: glowShape.reach
                            focalRadius: 0
                            GradientStop { position: 0; color: Theme.withAlpha(Theme.warning, 0.35 * overlay._glow) }
                            GradientStop { position: (42 + 4 * overlay._glow) / glowShape.reach; color: Theme.withAlpha(Theme.warning, 0.35 * overlay._glow) }
                            GradientStop { position: 1; color: Theme.maintenanceOrangeClear }
                        }
                        PathAngleArc {
                            centerX: glowShape.reach
                            centerY: glowShape.reach
                            radiusX: glowShape.reach
                            radiusY: glowShape.reach
                            startAngle: 0
                            sweepAngle: 360
                        }
                    }
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.maintenanceIconDisc
                border.width: 1.5
                border.color: Theme.maintenanceOrangeRing

                Text {
                    id: wrench
                    anchors.centerIn: parent
                    text: "🔧"
                    font.pixelSize: 36
                    scale: 0.9
                    NumberAnimation on scale {
                        id: wrenchGrow
                        running: false
                        from: 0.9
                        to: 1.05
                        duration: 1800
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: overlay._easeInOut
                    }
                }
            }
        }

        ReadingText {
            width: parent.width
            text: overlay.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.inkOnDark
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: 24
        }

        ReadingText {
            objectName: "workingOnIt"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Working on it" + ".".repeat(overlay._dots)
            color: overlay._orange
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.onDarkFill
        }

        ReadingText {
            width: parent.width
            text: overlay.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.onDarkTextMuted
            font.pixelSize: 14
            lineHeight: 1.3
        }

        Rectangle {
            objectName: "etaPill"
            visible: overlay.hasEta
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, etaText.implicitWidth + 28)
            height: etaText.implicitHeight + 14
            radius: height / 2
            color: Theme.maintenanceOrangeSoft
            border.width: 1
            border.color: Theme.maintenanceOrangeBorder

            ReadingText {
                id: etaText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.parent.width - 28)
                elide: Text.ElideRight
                text: "◷ " + "Expected back in: " + (overlay.hasEta ? overlay.eta : "")
                color: overlay._orange
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: overlay._orange
            }

            ReadingText {
                text: "Our team is working hard to restore service"
                color: Theme.onDarkTextDim
                font.pixelSize: 12
            }
        }
    }

    SequentialAnimation on _glow {
        running: glowHost.visible && glowHost.Window.visibility !== Window.Hidden && glowHost.Window.visibility !== Window.Minimized
                 && !UserActivity.resting
        loops: Animation.Infinite
        NumberAnimation { from: 0.6; to: 1.0; duration: 1800; easing.type: Easing.BezierSpline; easing.bezierCurve: overlay._easeInOut }
        NumberAnimation { from: 1.0; to: 0.6; duration: 1800; easing.type: Easing.BezierSpline; easing.bezierCurve: overlay._easeInOut }
    }

    Timer {
        interval: 600
        repeat: true
        running: glowHost.visible && glowHost.Window.visibility !== Window.Hidden && glowHost.Window.visibility !== Window.Minimized
                 && !UserActivity.resting
        onTriggered: overlay._dots = overlay._dots % 3 + 1
    }
}
