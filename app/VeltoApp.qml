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

    palette {
        window: Theme.screenBackground
        windowText: Theme.textOnSurface
        base: Theme.surface
        text: Theme.textOnSurface
        button: Theme.primary
        buttonText: Theme.textOnPrimary
        highlight: Theme.secondary
        highlightedText: Theme.textOnSecondary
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

    StackView {
        id: routes
        objectName: "routes"
        anchors.fill: parent
        initialItem: splash
    }

    Component {
        id: splash
        SplashScreen {}
    }
}
