pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// A carousel's page dots: one per page, the current one stretched into a pill.
Row {
    id: dots

    property int count
    property int currentIndex
    property real dotSize: 7
    property real currentWidth: 18
    property color color: Theme.text
    property color currentColor: color
    // The other pages' dots may be drawn fainter instead of in another colour.
    property real restOpacity: 1
    property int duration: 300

    Repeater {
        model: dots.count
        Rectangle {
            required property int index
            readonly property bool current: index === dots.currentIndex
            width: current ? dots.currentWidth : dots.dotSize
            height: dots.dotSize
            radius: dots.dotSize / 2
            color: current ? dots.currentColor : dots.color
            opacity: current ? 1 : dots.restOpacity
            Behavior on width { NumberAnimation { duration: dots.duration } }
            Behavior on color { ColorAnimation { duration: dots.duration } }
        }
    }
}
