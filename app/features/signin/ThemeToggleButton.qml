import QtQuick
import Korvantis

// The login screen's dark/light switch: a pill with a round knob, left with a moon in the dark
// theme, right with a sun in the light theme. A tap anywhere on the pill asks for the toggle.
Item {
    id: button

    // The dark theme is in use; the knob follows it.
    property bool isDark: Theme.isDark
    // A tap on the pill; the owner flips the theme.
    signal toggle()

    implicitWidth: 64
    implicitHeight: 34

    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: isDark ? "Switch to the light theme" : "Switch to the dark theme"
    Accessible.onPressAction: toggle()

    readonly property int _duration: 360
    readonly property var _easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        color: button.isDark ? Theme.signinToggleTrackDark : Theme.signinToggleTrackLight
        border.width: 1
        border.color: button.isDark ? Theme.onDarkHover : Theme.signinToggleBorderLight
        Behavior on color {
            ColorAnimation { duration: button._duration; easing.type: Easing.BezierSpline; easing.bezierCurve: button._easeInOut }
        }

        Rectangle {
            id: knob
            objectName: "knob"
            readonly property real inset: 3
            width: pill.height - 2 * inset
            height: width
            radius: width / 2
            y: inset
            x: button.isDark ? inset : pill.width - width - inset
            color: Theme.text
            Behavior on x {
                NumberAnimation { duration: button._duration; easing.type: Easing.BezierSpline; easing.bezierCurve: button._easeInOut }
            }
            Behavior on color {
                ColorAnimation { duration: button._duration; easing.type: Easing.BezierSpline; easing.bezierCurve: button._easeInOut }
            }

            LoginIcon {
                objectName: "knobIcon"
                anchors.centerIn: parent
                size: knob.width * 0.62
                name: button.isDark ? "dark_mode" : "light_mode"
                color: Theme.textInverse
            }
        }
    }

    TapHandler {
        onTapped: button.toggle()
    }
}
