import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Korvantis

// The username flow's wait for the confirmation in the mobile app.
ColumnLayout {
    id: wait

    signal cancel()

    spacing: Ui.h(14)

    // The badge grows each time the view appears (it is built hidden with the sheet).
    onVisibleChanged: if (visible) grow.restart()
    Component.onCompleted: if (visible) grow.restart()

    Rectangle {
        id: badge
        objectName: "waitBadge"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 80
        Layout.preferredHeight: 80
        radius: 40
        color: Theme.signinAccentSoft
        scale: 0.9
        LoginIcon {
            anchors.centerIn: parent
            name: "notifications"
            size: 36
            color: Theme.accent
        }
        NumberAnimation {
            id: grow
            target: badge
            property: "scale"
            from: 0.9
            to: 1.1
            duration: 900
            easing.type: Easing.InOutQuad
        }
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: "Check your Korvantis"
        font.family: "Oswald"
        font.bold: true
        font.pixelSize: Ui.r(24)
        color: Theme.text
    }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "A confirmation notification has been sent to your Korvantis account. Tap \"Allow\" there to log in."
        font.pixelSize: Ui.r(14)
        color: Theme.signinTextSecondary
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: Ui.r(8)
        // Drawn here: the stock indicator takes a palette colour that the dark sheet hides.
        BusyIndicator {
            id: spinner
            objectName: "waitSpinner"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            running: wait.visible
            padding: 0
            contentItem: Shape {
                id: arc
                implicitWidth: 20
                implicitHeight: 20
                visible: spinner.running
                antialiasing: true
                ShapePath {
                    strokeColor: Theme.accent
                    strokeWidth: 2.5
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: arc.width / 2
                        centerY: arc.height / 2
                        radiusX: arc.width / 2 - 2
                        radiusY: arc.height / 2 - 2
                        startAngle: 0
                        sweepAngle: 270
                    }
                }
                RotationAnimation on rotation {
                    running: spinner.running && spinner.visible && spinner.Window.visibility !== Window.Hidden && spinner.Window.visibility !== Window.Minimized
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
            }
        }
        Label {
            text: "Waiting for confirmation..."
            font.pixelSize: Ui.r(13)
            color: Theme.textSecondary
        }
    }
    Label {
        objectName: "cancelNotificationWait"
        Layout.alignment: Qt.AlignHCenter
        text: "cancel"
        font.underline: true
        font.pixelSize: Ui.r(13)
        color: Theme.textSecondary
        TapHandler {
            onTapped: wait.cancel()
        }
        TapTarget {
            Accessible.name: "Cancel"
            onActivated: wait.cancel()
        }
    }
}
