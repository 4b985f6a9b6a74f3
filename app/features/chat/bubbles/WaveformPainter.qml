pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// The fixed waveform figure beside the meme player's play button: rounded bars of a set height
// pattern, 88 by 24 unless the parent says otherwise.
Item {
    id: waveform

    property color color: Theme.onDarkTextMuted

    implicitWidth: 88
    implicitHeight: 24

    readonly property var _heights: [0.35, 0.6, 0.9, 0.5, 0.75, 1.0, 0.55, 0.8, 0.4, 0.65, 0.95,
        0.5, 0.7, 0.3, 0.6, 0.85, 0.45, 0.25]

    Row {
        anchors.fill: parent
        spacing: (waveform.width - waveform._heights.length * 3) / (waveform._heights.length - 1)
        Repeater {
            model: waveform._heights
            Rectangle {
                required property real modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: Math.max(3, waveform.height * modelData)
                radius: 1.5
                color: waveform.color
            }
        }
    }
}
