import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Korvantis

// The sign-in control of the login screen: a "slide to login" track (mode "slide") or a username
// field with "previous"/"next" (mode "username"). A control keeps its mode for its whole life.
Item {
    id: slider

    // Dark theme in use; chooses the colours.
    // "slide" or "username": what the control shows.
    property string mode: "slide"

    // Once per completed slide, after the knob reached the end (the result is not awaited).
    signal slideComplete()
    // A submit in username mode, with the text as typed. The control stays busy (no further
    // submit, "next" shows an activity indicator) until the owner calls finishUsernameSubmit().
    signal usernameSubmit(string username)
    // The "previous" link of username mode.
    signal back()

    // Ends the busy state of a username submit.
    function finishUsernameSubmit() { logic.finishSubmit(); }

    implicitWidth: 320

    readonly property color _accent: Theme.accent
    readonly property color _text: Theme.text

    // Starts the username submit unless the field is blank or a submit runs.
    function _submitUsername() {
        if (logic.beginSubmit(field.text))
            slider.usernameSubmit(field.text);
    }

    MorphSliderState {
        id: logic
        width: track.width
    }

    Column {
        id: column
        width: slider.width
        spacing: 14

        Item {
            id: track
            objectName: "track"
            width: column.width
            height: 64
            // A reader's press does what a full slide does.
            Accessible.role: slider.mode === "slide" ? Accessible.Button : Accessible.Grouping
            activeFocusOnTab: slider.mode === "slide"
            Accessible.name: slider.mode === "slide" ? "Slide to login" : "Korvantis username"
            Accessible.onPressAction: if (slider.mode === "slide" && !logic.completed) glideToEnd.start()

            // The ring: a sweep gradient through the track's outline, one turn every 4 s.
            Shape {
                anchors.fill: parent
                antialiasing: true

                ShapePath {
                    strokeWidth: -1
                    fillGradient: ConicalGradient {
                        centerX: track.width / 2
                        centerY: track.height / 2
                        RotationAnimation on angle {
                            running: track.visible && track.Window.visibility !== Window.Hidden && track.Window.visibility !== Window.Minimized
                                     && !UserActivity.resting
                            from: 0
                            to: -360
                            duration: 4000
                            // A decoration: one turn each time it is shown, then it rests
                            // (it sits on the first screen, so it rests with the header's pass).
                            loops: 1
                        }
                        GradientStop { position: 0.0; color: Theme.signinSliderBlue }
                        GradientStop { position: 0.25; color: Theme.signinSliderViolet }
                        GradientStop { position: 0.5; color: Theme.signinSliderPink }
                        GradientStop { position: 0.75; color: Theme.signinSliderOrange }
                        GradientStop { position: 1.0; color: Theme.signinSliderBlue }
                    }
                    startX: 32
                    startY: 0
                    PathLine { x: Math.max(32, track.width - 32); y: 0 }
                    PathArc { x: Math.max(32, track.width - 32); y: 64; radiusX: 32; radiusY: 32 }
                    PathLine { x: 32; y: 64 }
                    PathArc { x: 32; y: 0; radiusX: 32; radiusY: 32 }
                }
            }

            Rectangle {
                id: panel
                anchors.fill: parent
                anchors.margins: 1.5
                radius: 30
                color: Theme.signinSliderPanel

                Text {
                    visible: slider.mode === "slide"
                    anchors.centerIn: parent
                    text: "slide to login"
                    color: Theme.signinTextMuted
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    opacity: logic.labelOpacity
                }

                Rectangle {
                    id: knob
                    objectName: "knob"
                    visible: slider.mode === "slide"
                    x: logic.knobX
                    anchors.verticalCenter: parent.verticalCenter
                    width: 54
                    height: 54
                    radius: 27
                    color: Theme.text

                    LoginIcon {
                        anchors.centerIn: parent
                        name: "arrow_forward"
                        size: 20
                        color: Theme.textInverse
                    }
                }

                Row {
                    visible: slider.mode === "username"
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    spacing: 12

                    LoginIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "alternate_email"
                        size: 22
                        color: slider._text
                    }

                    TextField {
                        id: field
                        objectName: "usernameField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 34
                        enabled: slider.mode === "username"
                        background: null
                        color: slider._text
                        placeholderText: "enter your Korvantis username"
                        Accessible.name: "Korvantis username"
                        placeholderTextColor: Theme.signinPlaceholder
                        font.pixelSize: 16
                        onAccepted: slider._submitUsername()
                    }
                }
            }

            DragHandler {
                id: drag
                enabled: slider.mode === "slide"
                target: null
                yAxis.enabled: false
                property real _lastX: 0
                onActiveChanged: {
                    _lastX = 0;
                    if (!active)
                        slider._release();
                }
                onTranslationChanged: {
                    if (!active)
                        return;
                    const delta = translation.x - _lastX;
                    _lastX = translation.x;
                    if (logic.completed)
                        return;
                    springBack.stop();
                    logic.dragUpdate(delta);
                }
            }
        }

        Item {
            visible: slider.mode === "username"
            width: column.width
            height: 24

            Text {
                objectName: "previous"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "previous"
                color: Theme.signinTextMuted
                font.pixelSize: 14
                TapHandler { onTapped: slider.back() }
                TapTarget {
                    Accessible.name: "Previous"
                    onActivated: slider.back()
                }
            }

            Text {
                objectName: "next"
                visible: !logic.submitting
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "next"
                color: slider._accent
                font.pixelSize: 14
                font.weight: Font.DemiBold
                TapHandler { onTapped: slider._submitUsername() }
                TapTarget {
                    Accessible.name: "Next"
                    onActivated: slider._submitUsername()
                }
            }

            BusyIndicator {
                visible: logic.submitting
                running: visible
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
            }
        }
    }

    implicitHeight: column.implicitHeight

    // The release decides: past the threshold the knob glides to the end, else back to start.
    function _release() {
        switch (logic.dragEnd()) {
        case MorphSliderState.Complete:
            glideToEnd.start();
            break;
        case MorphSliderState.SpringBack:
            springBack.start();
            break;
        default:
            break;
        }
    }

    NumberAnimation {
        id: glideToEnd
        target: logic
        property: "dragX"
        to: logic.dragRange
        duration: 150
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        onFinished: {
            resetTimer.start();
            slider.slideComplete();
        }
    }

    NumberAnimation {
        id: springBack
        target: logic
        property: "dragX"
        to: 0
        duration: 300
        easing.type: Easing.OutCubic
    }

    // The knob returns to the start a second after a completion (dies with the control).
    Timer {
        id: resetTimer
        interval: 1000
        onTriggered: logic.resetAfterCompletion()
    }

    Component.onCompleted: {
        if (mode === "username")
            field.forceActiveFocus();
    }
}
