import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The first screen: the title on black until the core initialisation has finished, then the
// next screen replaces it.
Rectangle {
    id: splash

    objectName: "splash"
    color: "black"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Ui.h(24)

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Korvantis\nCommunities"
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: Ui.sp(34)
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: !AppStartup.finished
        }
    }

    Component {
        id: nextScreen
        SignInPlaceholderPage {}
    }

    function _navigateWhenStarted() {
        if (AppStartup.finished && splash.StackView.view)
            splash.StackView.view.replace(splash, nextScreen);
    }

    Connections {
        target: AppStartup
        function onFinishedChanged() { splash._navigateWhenStarted(); }
    }

    Component.onCompleted: Qt.callLater(splash._navigateWhenStarted)
}
