import QtQuick
import Korvantis

// Six dashes sliding down between the score and the earnings, one cycle every 1350 ms. Each time
// `running` turns true (the page is shown, someone is back) they slide two cycles and rest.
Item {
    id: line

    property bool running: true
    property real t

    width: Ui.w(28)
    height: Ui.w(78)

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 1350
        loops: 2
        running: line.running
    }

    component Dash: Rectangle {
        property real t
        property int index
        x: Ui.w(13)
        // The dashes are not clipped: they slide past both ends of the box.
        y: Ui.w(((t * 96 + index * 17) % 96) - 9)
        width: Ui.w(2)
        height: Ui.w(12)
        radius: width / 2
        color: Theme.earnTextMuted
    }

    Dash { t: line.t; index: 0 }
    Dash { t: line.t; index: 1 }
    Dash { t: line.t; index: 2 }
    Dash { t: line.t; index: 3 }
    Dash { t: line.t; index: 4 }
    Dash { t: line.t; index: 5 }
}
