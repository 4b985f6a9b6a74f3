pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// The placeholder of the communities list while its first load runs: four pulsing rows.
Item {
    id: skeleton


    // The pulse, 0.45 to 0.95 and back, 900 ms each way.
    property real _pulse: 0.45
    readonly property color _base: Theme.communitySkeleton
    readonly property color _divider: Theme.hairline
    // Bar lengths per row, as parts of the text column: longer bar, shorter bar.
    readonly property var _bars: [[0.72, 0.46], [0.58, 0.38], [0.8, 0.52], [0.64, 0.3]]

    implicitWidth: 390
    implicitHeight: column.implicitHeight

    SequentialAnimation on _pulse {
        running: skeleton.visible && skeleton.Window.visibility !== Window.Hidden && skeleton.Window.visibility !== Window.Minimized
        loops: Animation.Infinite
        NumberAnimation { from: 0.45; to: 0.95; duration: 900; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        NumberAnimation { from: 0.95; to: 0.45; duration: 900; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
    }

    Column {
        id: column
        width: parent.width

        Repeater {
            objectName: "skeletonRows"
            model: skeleton._bars.length

            Column {
                id: rowBlock
                required property int index
                width: column.width

                Item {
                    objectName: "skeletonRow"
                    width: parent.width
                    height: 84

                    Rectangle {
                        id: circle
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56
                        height: 56
                        radius: 28
                        color: skeleton._base
                        opacity: skeleton._pulse
                    }

                    Column {
                        id: bars
                        anchors.left: circle.right
                        anchors.leftMargin: 12
                        anchors.right: square.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 9

                        Rectangle {
                            width: bars.width * skeleton._bars[rowBlock.index][0]
                            height: 13
                            radius: 6.5
                            color: skeleton._base
                            opacity: skeleton._pulse
                        }

                        Rectangle {
                            width: bars.width * skeleton._bars[rowBlock.index][1]
                            height: 11
                            radius: 5.5
                            color: skeleton._base
                            opacity: 0.65 * skeleton._pulse
                        }
                    }

                    Rectangle {
                        id: square
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 5
                        color: skeleton._base
                        opacity: 0.5 * skeleton._pulse
                    }
                }

                Rectangle {
                    objectName: "skeletonDivider"
                    visible: rowBlock.index < skeleton._bars.length - 1
                    x: 16
                    width: parent.width - 32
                    height: visible ? 1 : 0
                    color: skeleton._divider
                }
            }
        }
    }
}
