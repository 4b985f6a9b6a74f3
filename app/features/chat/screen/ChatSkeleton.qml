pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// Five still placeholder messages while nothing of the timeline is shown yet: the first, third
// and fifth at the right like one's own, the others at the left.
Item {
    id: skeleton

    readonly property color _primary: Theme.chatSkeletonPrimary
    readonly property color _secondary: Theme.chatSkeletonSecondary

    Accessible.role: Accessible.StaticText
    Accessible.name: "Loading messages"

    Column {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 16
        spacing: 20

        Repeater {
            model: 5
            Item {
                id: placeholder
                required property int index
                readonly property bool mine: index % 2 === 0
                width: parent.width
                height: 28

                Rectangle {
                    width: 2.5
                    height: 28
                    x: placeholder.mine ? parent.width - width : 0
                    color: placeholder.mine ? Theme.chatSkeletonMine : skeleton._secondary
                }
                Column {
                    spacing: 6
                    x: placeholder.mine ? parent.width - width - 10.5 : 10.5
                    Rectangle {
                        width: placeholder.mine ? 180 : 230
                        height: 10
                        radius: 6
                        color: skeleton._primary
                    }
                    Rectangle {
                        width: placeholder.mine ? 110 : 140
                        height: 8
                        radius: 6
                        color: skeleton._secondary
                        anchors.right: placeholder.mine ? parent.right : undefined
                    }
                }
            }
        }
    }
}
