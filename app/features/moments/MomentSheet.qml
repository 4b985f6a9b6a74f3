import QtQuick
import QtQuick.Controls
import Korvantis

// The sheet frame around a page of the viewer: grab handle, close button, entrance, and a
// downward fling that closes. Its content goes into the rounded content box, with or without
// the thin canvas border.
Item {
    id: root

    required property MomentWatchController controller
    property bool showCanvasBorder: true
    default property alias content: content.data

    signal closeRequested()
    signal flung(real velocity)

    Rectangle {
        id: sheet
        objectName: "momentSheet"
        property real entrance: 1
        NumberAnimation on entrance { from: 1; to: 0; duration: 320; easing.type: Easing.OutCubic }

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: -34 * entrance
        opacity: 1 - 0.18 * entrance
        height: Math.min(parent.height, 0.94 * (root.Window.height > 0 ? root.Window.height
                                                                        : parent.height))
        color: Theme.momentSurface
        radius: 32
        // Square bottom corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 32
            color: parent.color
        }

        DragHandler {
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (!active)
                    root.flung(centroid.velocity.y);
            }
        }

        Column {
            id: frame
            anchors.fill: parent
            anchors.margins: 10
            spacing: 2

            Item {
                width: parent.width
                height: 34
                Rectangle {
                    objectName: "momentSheetHandle"
                    anchors.centerIn: parent
                    width: 46
                    height: 5
                    radius: 2.5
                    color: Theme.momentSheetHandle
                }
            }

            Rectangle {
                id: content
                width: parent.width
                height: parent.height - 36
                radius: 26
                clip: true
                color: "transparent"
                border.width: root.showCanvasBorder ? 0.7 : 0
                border.color: Theme.hairline
            }
        }

        IconButton {
            objectName: "momentSheetClose"
            // In the content's corner, as far from its top as from its right: a button across
            // the content's edge would lie half on the content's own tap area.
            y: frame.y + content.y + 6
            anchors.right: parent.right
            anchors.rightMargin: 16
            width: 38
            height: 38
            Accessible.name: "Close the drop"
            padding: 6
            contentItem: MomentIcon {
                name: "close"
                size: 26
                color: root.controller.current.closeIconDark ? Theme.momentCloseIconDark : Theme.inkOnDark
            }
            onClicked: root.closeRequested()
        }
    }
}
