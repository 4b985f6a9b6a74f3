import QtQuick
import QtQuick.Controls
import Korvantis

// The first screen: a short title animation on black while the core initialisation finishes
// and the maintenance switch is read, then the sign-in screen replaces it (always, whether or
// not the animation has finished).
Rectangle {
    id: splash

    objectName: "splash"
    color: "black"

    SplashScreenState {
        id: splashState
        onNavigate: (underMaintenance, maintenanceTitle, maintenanceMessage, maintenanceEta) => {
            splash._replaceWithSignIn({
                underMaintenance: underMaintenance,
                maintenanceTitle: maintenanceTitle,
                maintenanceMessage: maintenanceMessage,
                maintenanceEta: maintenanceEta
            });
        }
    }

    Text {
        id: title

        objectName: "splashTitle"
        anchors.centerIn: parent
        text: "Korvantis\nCommunities"
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        font.family: "Oswald"
        font.bold: true
        font.pixelSize: Ui.sp(34)
        opacity: 0
        scale: 0.88
    }

    Text {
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

    Component {
        id: signInScreen
        LauncherLoginScreen {}
    }

    // The sign-in screen arrives through a 140 ms fade.
    Component {
        id: fadeIn
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 140
        }
    }

    function _replaceWithSignIn(properties) {
        const view = splash.StackView.view;
        if (!view)
            return;
        properties.opacity = 0;
        const screen = view.replace(splash, signInScreen, properties, StackView.Immediate);
        if (screen)
            fadeIn.createObject(screen, { target: screen }).start();
    }

    Component.onCompleted: splashState.start()
}
