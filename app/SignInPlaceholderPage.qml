import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Stands where the sign-in screen will be.
Page {
    objectName: "signInPlaceholder"

    background: Rectangle {
        color: Theme.screenBackground
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Ui.h(16)

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Sign-in comes next"
            color: Theme.onSurface
            font.pixelSize: Ui.sp(20)
        }

        Button {
            Layout.alignment: Qt.AlignHCenter
            text: Theme.isDark ? "Light theme" : "Dark theme"
            onClicked: ThemeNotifier.toggle()
        }
    }
}
