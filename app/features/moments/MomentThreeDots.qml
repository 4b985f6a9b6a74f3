import QtQuick
import Korvantis

// Three dots that swell and fade in turn: a drop being resolved.
Row {
    id: loader

    property color color: Theme.inkOnDark
    property real phase: 0

    NumberAnimation on phase {
        running: loader.visible && loader.Window.visibility !== Window.Hidden
                 && loader.Window.visibility !== Window.Minimized
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
    }

    Repeater {
        model: 3
        Item {
            required property int index
            readonly property real wave: Math.sin(Math.PI * ((loader.phase + 0.18 * index) % 1))
            width: 23
            height: 13
            Rectangle {
                anchors.centerIn: parent
                width: 10 + 3 * parent.wave
                height: width
                radius: width / 2
                color: loader.color
                opacity: 0.42 + 0.42 * parent.wave
            }
        }
    }
}
