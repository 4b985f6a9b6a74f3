import QtQuick
import Qt5Compat.GraphicalEffects
import Korvantis

// A thin rainbow ring that turns once every 3 s around its content: a sweep gradient box with
// an inner box of the page colour inset by `strokeWidth`. Frames the search fields of the music
// picker and the games catalogue.
Item {
    id: outline

    // The framed content, laid out over the inner box.
    default property alias child: inner.data
    property real radius: 16
    property real strokeWidth: 1.1

    // 0 to 1, once per turn.
    property real _turn: 0

    NumberAnimation on _turn {
        running: outline.visible && outline.Window.visibility !== Window.Hidden && outline.Window.visibility !== Window.Minimized
                 && !UserActivity.resting
        from: 0
        to: 1
        duration: 3000
        // A decoration: two turns each time it is shown, then it rests.
        loops: 2
    }

    Rectangle {
        id: ringShape
        anchors.fill: parent
        radius: outline.radius
        visible: false
    }

    ConicalGradient {
        anchors.fill: parent
        source: ringShape
        angle: outline._turn * 360
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.libraryOutlinePink }
            GradientStop { position: 0.333; color: Theme.libraryOutlineTeal }
            GradientStop { position: 0.667; color: Theme.libraryOutlineAmber }
            GradientStop { position: 1.0; color: Theme.libraryOutlinePink }
        }
    }

    Rectangle {
        id: inner
        anchors.fill: parent
        anchors.margins: outline.strokeWidth
        radius: outline.radius - outline.strokeWidth
        color: Theme.libraryCard
    }
}
