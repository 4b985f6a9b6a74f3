import QtQuick
import Korvantis

// Three dots pulsing between 35 % and full opacity, each a third of a cycle behind the one
// before it.
Row {
    id: dots

    property real t: 0

    spacing: 3

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 820
        loops: Animation.Infinite
        running: dots.visible
    }

    Repeater {
        model: 3
        Rectangle {
            required property int index
            readonly property real phase: (dots.t + index / 3) % 1
            width: 6
            height: 6
            radius: 3
            color: Theme.miniAccent
            opacity: 0.35 + 0.65 * (1 - 2 * Math.abs(phase - 0.5))
        }
    }
}
