import QtQuick
import Korvantis

// The drop tab on the chat's right edge: a rounded card with a tilted "+", dragged up and down
// between its limits, tucked away and dimmed while the list scrolls. Placed by its parent: it
// sets its own x and y from the parent's size.
Item {
    id: tab

    // True while the message list scrolls.
    property bool tucked: false
    // Vertical drag offset in logical pixels, -60 to 250 (up is positive).
    property real offset: 0

    signal tapped()

    function clampOffset(value) { return Math.max(-60, Math.min(250, value)); }

    objectName: "dropButton"
    width: 92
    height: 144
    // How far the resting tab reaches into its parent from the right edge.
    readonly property real inset: width - 36
    // Only the tuck slides; a new window width moves the tab at once.
    property real _shift: tucked ? width * 0.16 : 0
    x: parent ? parent.width - inset + _shift : 0
    // Where the composer starts: the tab stays above it however tall the composer grows.
    property real floor: parent ? parent.height : 0
    y: parent ? Math.min(parent.height - height - Math.max(20, Math.min(350, offset + 82)),
                         floor - height - 8) : 0
    opacity: tucked ? 0.55 : 0.92
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Add a drop"
    Accessible.onPressAction: tapped()

    Behavior on _shift { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // Rounded 38 at the top left and 52 at the bottom left, square on the right: a shape rounded
    // 38 down to where one rounded 52 takes over (its larger bottom corner covers the smaller
    // one), and a square block over the right side.
    Item {
        id: card
        anchors.fill: parent
        readonly property color fillColor: Theme.dropButtonFill
        Rectangle { width: parent.width; height: parent.height - 14; radius: 38; color: card.fillColor }
        Rectangle { y: parent.height - 104; width: parent.width; height: 104; radius: 52; color: card.fillColor }
        Rectangle { x: parent.width / 2; width: parent.width / 2; height: parent.height; color: card.fillColor }
        Text {
            // Left of centre (alignment -0.54, 0.02), turned by -0.14 rad.
            x: (parent.width - width) / 2 * (1 - 0.54)
            y: (parent.height - height) / 2 * (1 + 0.02)
            rotation: -0.14 * 180 / Math.PI
            text: "+"
            font.pixelSize: 46 * 1.3
            font.weight: Font.Light
            color: Theme.text
        }
    }

    // One area for both gestures: a press that moves past the drag threshold drags the tab,
    // any other press and release is a tap.
    MouseArea {
        anchors.fill: parent
        property real _lastY: 0
        property bool _dragging: false
        onPressed: mouse => {
            _lastY = mouse.y + tab.y;
            _dragging = false;
        }
        onPositionChanged: mouse => {
            const sceneY = mouse.y + tab.y;
            if (!_dragging && Math.abs(sceneY - _lastY) < Qt.styleHints.startDragDistance)
                return;
            _dragging = true;
            tab.offset = tab.clampOffset(tab.offset - (sceneY - _lastY));
            _lastY = sceneY;
        }
        onReleased: if (!_dragging) tab.tapped()
    }
}
