import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Korvantis

// The rounded search field with the assistant animation: a tap target on the communities page
// (read-only) and the real input of the search screen. While focused it casts a shadow and shows
// a clear button; with glowWhenFocused it also sits in a turning gradient frame.
Item {
    id: bar

    // The field's text; the caller owns it.
    property alias text: field.text
    property color fillColor: Theme.searchField
    property color hintColor: Theme.communityHint
    property color textColor: Theme.text
    property bool readOnly: false
    // Take the focus when first shown.
    property bool autofocus: false
    property bool glowWhenFocused: false
    // The page holding the bar is shown: its animation plays only then.
    property bool pageShown: true

    // A tap on the field (the communities page opens the search with it).
    signal tapped()

    function focusField() {
        field.forceActiveFocus();
    }

    readonly property bool _focused: field.activeFocus
    readonly property int _changeDuration: 240
    // 0 to 1 every 2 s while the frame is drawn and someone is using the program; turns the
    // frame's gradient.
    property real _turn: 0

    implicitWidth: 340
    implicitHeight: 50
    // Read-only, the whole bar is one button that opens the search.
    Accessible.role: readOnly ? Accessible.Button : Accessible.Grouping
    activeFocusOnTab: readOnly
    Accessible.name: readOnly ? "Search communities" : "Search"
    Accessible.onPressAction: if (bar.readOnly) bar.tapped()

    NumberAnimation on _turn {
        running: glow.visible && bar.Window.visibility !== Window.Hidden && bar.Window.visibility !== Window.Minimized
                 && !UserActivity.resting
        from: 0
        to: 1
        duration: 2000
        // A decoration: two turns each time it is shown, then it rests.
        loops: 2
    }

    // Soft shadow while focused.
    Rectangle {
        objectName: "searchBarShadow"
        anchors.fill: parent
        anchors.margins: -4
        anchors.topMargin: -1
        anchors.bottomMargin: -7
        radius: height / 2
        color: Theme.shade
        opacity: bar._focused ? (Theme.isDark ? 0.35 : 0.12) : 0
        Behavior on opacity {
            NumberAnimation { duration: bar._changeDuration; easing.type: Easing.OutQuad }
        }
    }

    // The 1.5-pixel turning gradient frame: a gradient pill under the inset bar.
    Shape {
        id: glow
        objectName: "searchBarGlow"
        anchors.fill: parent
        visible: bar._focused && bar.glowWhenFocused
        readonly property real _r: height / 2
        readonly property real _angle: bar._turn * 2 * Math.PI
        readonly property real _dx: Math.cos(_angle) * width / 2
        readonly property real _dy: Math.sin(_angle) * width / 2
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: glow.width / 2 - glow._dx
                y1: glow.height / 2 - glow._dy
                x2: glow.width / 2 + glow._dx
                y2: glow.height / 2 + glow._dy
                GradientStop { position: 0; color: Theme.communityGradientPink }
                GradientStop { position: 0.5; color: Theme.communityGradientOrange }
                GradientStop { position: 1; color: Theme.communityGradientPink }
            }
            startX: glow._r
            startY: 0
            PathLine { x: glow.width - glow._r; y: 0 }
            PathArc { x: glow.width - glow._r; y: glow.height; radiusX: glow._r; radiusY: glow._r }
            PathLine { x: glow._r; y: glow.height }
            PathArc { x: glow._r; y: 0; radiusX: glow._r; radiusY: glow._r }
        }
    }

    Rectangle {
        id: body
        anchors.fill: parent
        anchors.margins: glow.visible ? 1.5 : 0
        radius: height / 2
        color: bar.fillColor

        Item {
            id: assistant
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34

            // The player paints at the file's own size (64 x 64): scale it into the box.
            LoopingAnimation {
                objectName: "assistantAnimation"
                anchors.centerIn: parent
                width: 64
                height: 64
                scale: assistant.width / 64
                source: "qrc:/korvantis/assets/VeltoAi.json"
                // Plays only while it can be seen and the program is in use: hidden, minimised or left
                // alone, it stays still.
                shown: visible && bar.pageShown && Window.visibility !== Window.Hidden
                       && Window.visibility !== Window.Minimized && !UserActivity.resting
            }
        }

        TextField {
            id: field
            objectName: "searchField"
            anchors.left: assistant.right
            anchors.leftMargin: 6
            anchors.right: clearButton.visible ? clearButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            readOnly: bar.readOnly
            placeholderText: "Search Communities or Ask VeltoAI"
            Accessible.name: "Search communities or ask VeltoAI"
            placeholderTextColor: bar.hintColor
            color: bar.textColor
            font.pixelSize: 15
            background: null
            leftPadding: 0
            rightPadding: 0
            onReleased: bar.tapped()
        }

        Item {
            id: clearButton
            objectName: "searchClearButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            Accessible.role: Accessible.Button
            Accessible.name: "Clear search"
            visible: opacity > 0
            opacity: bar._focused ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: bar._changeDuration; easing.type: Easing.OutQuad }
            }

            LoginIcon {
                anchors.centerIn: parent
                name: "close"
                size: 20
                color: bar.hintColor
            }

            TapHandler {
                onTapped: {
                    field.clear();
                    field.focus = false;
                }
            }
        }
    }

    // The read-only bar is one tap target over its whole width.
    MouseArea {
        anchors.fill: parent
        enabled: bar.readOnly
        onClicked: bar.tapped()
    }

    Component.onCompleted: {
        if (bar.autofocus)
            field.forceActiveFocus();
    }
}
