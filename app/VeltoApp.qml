import QtQuick
import QtQuick.Controls
import Korvantis

// The root view: the theme in force, the design-size scaler and the route stack, which starts
// with the splash screen.
ApplicationWindow {
    id: window

    width: 1200
    height: 800
    minimumWidth: 360
    minimumHeight: 600
    visible: true
    title: "Korvantis Communities"
    color: Theme.screenBackground
    font.family: Theme.fontFamily

    // The application's context, handed to the first screen and from each screen to the next.
    property ServicesContextHolder services

    palette {
        window: Theme.screenBackground
        windowText: Theme.text
        base: Theme.screenBackground
        text: Theme.text
        button: Theme.text
        buttonText: Theme.textInverse
        highlight: Theme.secondary
        highlightedText: Theme.inkOnLight
        // The shades that stock controls and the file dialog draw their bars, borders and
        // pressed states with: near the window colour, so that windowText stays readable.
        light: Theme.paletteLight
        midlight: Theme.paletteMidlight
        mid: Theme.paletteMid
        dark: Theme.paletteDark
        shadow: Theme.inkOnLight
        placeholderText: Theme.palettePlaceholderText
    }

    Binding {
        target: Ui
        property: "windowWidth"
        value: window.width
    }
    Binding {
        target: Ui
        property: "windowHeight"
        value: window.height
    }

    // The one route stack. Every page comes from a URL, so its context is the window's and
    // outlives the page that navigated. A page enters as Routes says (slide from an edge or
    // fade); the page it covers stays until the entrance has finished.
    StackView {
        id: routes
        objectName: "routes"
        anchors.fill: parent

        Component.onCompleted: push(Qt.resolvedUrl("features/signin/SplashScreen.qml"), {
            services: window.services
        }, StackView.Immediate)

        readonly property real _fromX: Routes.entrance === Routes.fromRight ? width
                                     : Routes.entrance === Routes.fromLeft ? -width : 0
        readonly property real _fromY: Routes.entrance === Routes.fromBottom ? height : 0
        readonly property real _fromOpacity: Routes.entrance === Routes.fade ? 0 : 1

        pushEnter: entrance
        pushExit: stay
        replaceEnter: entrance
        replaceExit: stay
        popEnter: Transition {}
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }

        Transition {
            id: entrance
            NumberAnimation {
                property: "x"
                from: routes._fromX
                to: 0
                duration: Routes.duration
                easing.type: Routes.easing
            }
            NumberAnimation {
                property: "y"
                from: routes._fromY
                to: 0
                duration: Routes.duration
                easing.type: Routes.easing
            }
            NumberAnimation {
                property: "opacity"
                from: routes._fromOpacity
                to: 1
                duration: Routes.duration
                easing.type: Routes.easing
            }
        }

        Transition {
            id: stay
            PauseAnimation { duration: Routes.duration }
        }
    }
}
