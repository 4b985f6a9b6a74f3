pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// The modal card shown while the mobile app is asked to authorise this installation: a pulsing
// lock badge, the eight stages with the current one marked, and "Cancel". It does not drive the
// flow: while open it re-reads the stage text every 500 ms. A tap outside does not close it.
// The owner opens it with open(); `closed` tells when it has closed, whatever closed it.
DialogCard {
    id: dialog

    // Answers the owner's current stage text each time it is called.
    property var readStep: null
    // The Cancel button, after the dialog has closed itself.
    signal cancel()

    // The stage shown and its position (0 for any text outside the list).
    readonly property string step: logic.step
    readonly property int currentIndex: logic.currentIndex

    readonly property color _primary: Theme.text
    readonly property color _secondary: Theme.textSecondary
    readonly property var _easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    function _readStep(): string {
        const text = typeof readStep === "function" ? readStep() : "";
        return typeof text === "string" ? text : "";
    }

    AuthorizingDialogState {
        id: logic
    }

    closePolicy: Popup.NoAutoClose
    width: 320
    padding: 24
    radius: 24
    fill: Theme.signinDialog

    Overlay.modal: Rectangle {
        color: Theme.scrimDark
    }

    onAboutToShow: logic.step = _readStep()

    Timer {
        interval: 500
        repeat: true
        running: dialog.visible
        onTriggered: logic.step = dialog._readStep()
    }

    contentItem: Column {
        spacing: 10

        Item {
            id: badge
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 76

            SequentialAnimation on scale {
                running: badge.visible && badge.Window.visibility !== Window.Hidden && badge.Window.visibility !== Window.Minimized
                loops: Animation.Infinite
                NumberAnimation { from: 0.85; to: 1.0; duration: 900; easing.type: Easing.BezierSpline; easing.bezierCurve: dialog._easeInOut }
                NumberAnimation { from: 1.0; to: 0.85; duration: 900; easing.type: Easing.BezierSpline; easing.bezierCurve: dialog._easeInOut }
            }

            // Blue to violet, top left to bottom right.
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                rotation: -45
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.accent }
                    GradientStop { position: 1; color: Theme.signinGradientViolet }
                }
            }

            Item {
                anchors.fill: parent
                anchors.margins: 6
                RotationAnimation on rotation {
                    running: badge.visible && badge.Window.visibility !== Window.Hidden && badge.Window.visibility !== Window.Minimized
                    from: 0
                    to: 360
                    duration: 1500
                    loops: Animation.Infinite
                }

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.onDarkRing
                }

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -2.5
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.inkOnDark
                }
            }

            LoginIcon {
                anchors.centerIn: parent
                name: "shield"
                size: 32
                color: Theme.inkOnDark

                LoginIcon {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 0.5
                    name: "lock"
                    size: 14
                    color: Theme.signinBadgeIcon
                }
            }
        }

        Item { width: 1; height: 4 }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Authorizing Launcher"
            color: dialog._primary
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: 22
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Approve access in the Korvantis app"
            color: dialog._secondary
            font.pixelSize: 14
        }

        Item { width: 1; height: 6 }

        Column {
            width: parent.width
            spacing: 10

            Repeater {
                model: logic.steps

                Row {
                    id: row
                    required property int index
                    required property string modelData
                    readonly property int rowState: logic.rowStateFor(index, logic.currentIndex)
                    readonly property bool done: rowState === AuthorizingDialogState.Done
                    readonly property bool current: rowState === AuthorizingDialogState.Current

                    objectName: "step" + index
                    spacing: 12
                    opacity: logic.rowOpacityFor(index, logic.currentIndex)
                    Behavior on opacity { NumberAnimation { duration: 300 } }

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 10
                        color: row.done ? Theme.successGreen : row.current ? Theme.accent : "transparent"
                        border.width: row.done || row.current ? 0 : 1.5
                        border.color: Theme.separator
                        Behavior on color { ColorAnimation { duration: 300 } }

                        LoginIcon {
                            anchors.centerIn: parent
                            visible: row.done
                            name: "check"
                            size: 14
                            color: Theme.inkOnDark
                        }

                        // A small white progress ring.
                        ProgressRing {
                            visible: row.current
                            anchors.centerIn: parent
                            width: 12
                            height: 12
                        }
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData
                        color: row.done ? Theme.successGreen : row.current ? dialog._primary : dialog._secondary
                        font.pixelSize: 14
                        font.weight: row.current ? Font.DemiBold : Font.Normal
                        Behavior on color { ColorAnimation { duration: 300 } }
                    }
                }
            }
        }

        Item { width: 1; height: 4 }

        TextButton {
            objectName: "cancelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            padding: 6
            horizontalPadding: 8
            text: "Cancel"
            ink: dialog._secondary
            fontWeight: Font.Medium
            onClicked: {
                dialog.close();
                dialog.cancel();
            }
        }
    }
}
