import QtQuick
import Korvantis

// The bell tab at the left edge of the home pager. A tap opens the inbox; a vertical drag only
// stretches it (up to 60 px either way) and it springs back when let go.
Item {
    id: handle

    // The active account's profile id, "" when there is none (the inbox then uses the auth user).
    property string profileId

    signal openInbox()

    // How far the tab is moved down, -60 to 60.
    property real dragOffset: 0
    readonly property real _maxOffset: 60

    width: 72
    height: 112

    function _dragBy(delta: real) {
        handle.dragOffset = Math.max(-handle._maxOffset,
                                     Math.min(handle._maxOffset, handle.dragOffset + delta));
    }

    function _springBack() {
        spring.stop();
        spring.from = handle.dragOffset;
        spring.start();
    }

    NumberAnimation {
        id: spring
        objectName: "handleSpring"
        target: handle
        property: "dragOffset"
        to: 0
        duration: 450
        easing.type: Easing.OutElastic
        easing.amplitude: 1.0
        easing.period: 0.4
    }

    Rectangle {
        id: tab
        objectName: "handleTab"
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: "Notifications"
        Accessible.onPressAction: handle.openInbox()
        width: parent.width
        height: parent.height
        y: handle.dragOffset
        // Rounded on the right only: the left corners hide under a square strip.
        radius: 22
        color: Theme.homeFloatingCard
        border.color: Theme.homeFloatingBorder

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.radius
            color: parent.color
        }

        LoginIcon {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 8
            name: "notifications"
            size: 22
            rotation: -15
            color: Theme.text
        }

        MouseArea {
            id: area
            objectName: "handleTapArea"
            anchors.fill: parent
            preventStealing: true

            property real _lastSceneY: 0
            property real _pressSceneY: 0
            property bool _dragging: false

            function _sceneY(mouse) {
                return area.mapToItem(null, mouse.x, mouse.y).y;
            }

            onPressed: mouse => {
                area._pressSceneY = area._sceneY(mouse);
                area._lastSceneY = area._pressSceneY;
                area._dragging = false;
            }
            onPositionChanged: mouse => {
                const y = area._sceneY(mouse);
                if (!area._dragging && Math.abs(y - area._pressSceneY) < Qt.styleHints.startDragDistance)
                    return;
                area._dragging = true;
                handle._dragBy(y - area._lastSceneY);
                area._lastSceneY = y;
            }
            onReleased: {
                if (area._dragging)
                    handle._springBack();
                else
                    handle.openInbox();
                area._dragging = false;
            }
            onCanceled: {
                if (area._dragging)
                    handle._springBack();
                area._dragging = false;
            }
        }
    }
}
