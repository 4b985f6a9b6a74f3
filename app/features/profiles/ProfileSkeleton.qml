pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Korvantis

// The placeholder of another user's profile while it loads: blocks where the page's parts will
// be, all in one colour that pulses between the base and the highlight every 1050 ms. The pulse
// runs only while the placeholder is shown.
Flickable {
    id: skeleton

    property real scale_: 1
    // 0 at the base colour, 1 at the highlight.
    property real pulse
    readonly property color blockColor: Qt.tint(Theme.skeletonBase, Theme.withAlpha(Theme.skeletonHighlight, pulse))

    function dp(x: real): real { return x * scale_; }

    objectName: "profileSkeleton"
    contentHeight: column.height + dp(40)
    clip: true
    Accessible.role: Accessible.Pane
    Accessible.name: "Loading profile"

    SequentialAnimation on pulse {
        running: skeleton.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1050 }
        NumberAnimation { from: 1; to: 0; duration: 1050 }
    }

    component Bar: Rectangle {
        property real w: 10
        property real h: 10
        width: skeleton.dp(w)
        height: skeleton.dp(h)
        radius: skeleton.dp(10)
        color: skeleton.blockColor
    }

    Column {
        id: column
        width: skeleton.width

        Row {
            x: skeleton.dp(18)
            topPadding: skeleton.dp(18)
            bottomPadding: skeleton.dp(18)
            spacing: skeleton.dp(16)
            Bar { w: 32; h: 32; radius: skeleton.dp(16) }
            Bar { w: 160; h: 22; anchors.verticalCenter: parent.verticalCenter }
        }

        Rectangle {
            width: parent.width
            height: skeleton.dp(180)
            color: skeleton.blockColor
        }

        Column {
            x: skeleton.dp(22)
            width: parent.width - skeleton.dp(44)
            topPadding: skeleton.dp(22)

            Row {
                spacing: skeleton.dp(20)
                Bar { w: 98; h: 98; radius: skeleton.dp(49) }
                Column {
                    width: column.width - skeleton.dp(44 + 98 + 20)
                    spacing: skeleton.dp(15)
                    Bar { w: 132; h: 18 }
                    Row {
                        width: parent.width
                        spacing: (width - skeleton.dp(3 * 46)) / 2
                        Repeater {
                            model: 3
                            Bar { w: 46; h: 28 }
                        }
                    }
                }
            }
            Item { width: 1; height: skeleton.dp(24) }
            Bar { w: 230; h: 14 }
            Item { width: 1; height: skeleton.dp(9) }
            Bar { w: 180; h: 14 }
            Item { width: 1; height: skeleton.dp(22) }
            Row {
                spacing: skeleton.dp(10)
                Repeater {
                    model: 2
                    Rectangle {
                        width: (column.width - skeleton.dp(44 + 10)) / 2
                        height: skeleton.dp(42)
                        radius: skeleton.dp(10)
                        color: skeleton.blockColor
                    }
                }
            }
            Item { width: 1; height: skeleton.dp(30) }
            Bar { w: 110; h: 16 }
            Item { width: 1; height: skeleton.dp(16) }
            Repeater {
                model: 3
                Row {
                    spacing: skeleton.dp(12)
                    bottomPadding: skeleton.dp(14)
                    Bar { w: 46; h: 46; radius: skeleton.dp(23) }
                    Column {
                        spacing: skeleton.dp(7)
                        anchors.verticalCenter: parent.verticalCenter
                        Bar { w: 150; h: 14 }
                        Bar { w: 90; h: 11 }
                    }
                }
            }
        }
    }
}
