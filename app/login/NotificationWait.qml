import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The username flow's wait for the confirmation in the mobile app.
ColumnLayout {
    id: wait

    property bool isDark: Theme.isDark
    signal cancel()

    spacing: Ui.h(14)

    Rectangle {
        id: badge
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 80
        Layout.preferredHeight: 80
        radius: 40
        color: Qt.rgba(0.298, 0.651, 1, 0.15)
        scale: 0.9
        LoginIcon {
            anchors.centerIn: parent
            name: "notifications"
            size: 36
            color: "#4ca6ff"
        }
        NumberAnimation on scale {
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
        color: wait.isDark ? "white" : "black"
    }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "A confirmation notification has been sent to your Korvantis account. Tap \"Allow\" there to log in."
        font.pixelSize: Ui.r(14)
        color: wait.isDark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.6)
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: Ui.r(8)
        BusyIndicator {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            running: true
        }
        Label {
            text: "Waiting for confirmation..."
            font.pixelSize: Ui.r(13)
            color: wait.isDark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.55)
        }
    }
    Label {
        objectName: "cancelNotificationWait"
        Layout.alignment: Qt.AlignHCenter
        text: "cancel"
        font.underline: true
        font.pixelSize: Ui.r(13)
        color: wait.isDark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.55)
        TapHandler {
            onTapped: wait.cancel()
        }
    }
}
