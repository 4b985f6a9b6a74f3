import QtQuick
import QtQuick.Controls
import Korvantis

// The first screen: a short title animation on black while the core initialisation finishes
// and the maintenance switch is read, then the sign-in screen replaces it (always, whether or
// not the animation has finished).
Rectangle {
    id: splash

    objectName: "splash"
    color: Theme.shade

    property ServicesContextHolder services

    SplashScreenState {
        id: splashState
        services: splash.services
        onNavigate: (underMaintenance, maintenanceTitle, maintenanceMessage, maintenanceEta) => {
            splash._replaceWithSignIn({
                services: splash.services,
                underMaintenance: underMaintenance,
                maintenanceTitle: maintenanceTitle,
                maintenanceMessage: maintenanceMessage,
                maintenanceEta: maintenanceEta
            });
        }
    }

    ReadingText {
        id: title

        objectName: "splashTitle"
        anchors.centerIn: parent
        text: "Korvantis\nCommunities"
        horizontalAlignment: Text.AlignHCenter
        color: Theme.inkOnDark
        font.family: "Oswald"
        font.bold: true
        font.pixelSize: Ui.sp(34)
        opacity: 0
        scale: 0.88
    }

    ReadingText {
        id: credit

        objectName: "splashCredit"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Ui.h(24)
        text: "by Korvantis"
        color: "grey"
        font.pixelSize: Ui.sp(12)
        opacity: 0
    }

    // One 300 ms run: the title over its first 60 %, the credit from 45 % to 90 %.
    ParallelAnimation {
        running: true

        NumberAnimation {
            target: title
            property: "opacity"
            from: 0
            to: 1
            duration: 180
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: title
            property: "scale"
            from: 0.88
            to: 1
            duration: 180
            easing.type: Easing.OutCubic
        }
        SequentialAnimation {
            PauseAnimation {
                duration: 135
            }
            NumberAnimation {
                target: credit
                property: "opacity"
                from: 0
                to: 1
                duration: 135
                easing.type: Easing.OutCubic
            }
        }
    }

    // The sign-in screen arrives through a 140 ms fade. It comes from a URL: a component
    // declared here would die with the splash that replace() destroys.
    function _replaceWithSignIn(properties) {
        Routes.replace(splash.StackView.view, splash, Qt.resolvedUrl("LauncherLoginScreen.qml"),
                       properties, Routes.fade, 140);
    }

    // Started once the splash is on screen: the sign-in screen it hands over to is a large
    // tree, and built before the first frame it would hold that frame back. start() hands on
    // the result from the event loop at the earliest, never while the route stack is still
    // building this page.
    Connections {
        id: firstFrame
        target: splash.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false;
            splashState.start();
        }
    }
}
