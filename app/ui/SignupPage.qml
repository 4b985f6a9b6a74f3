import QtQuick
import QtQuick.Controls
import Korvantis

// The frame of the sign-in and sign-up pages: the screen's background, a back button in a clear
// header and a snack bar. Back leaves the page from the route stack unless `popsOnBack` is off
// (the page then handles backClicked itself).
Page {
    id: page

    signal backClicked()

    property bool popsOnBack: true
    readonly property color accent: Theme.accent
    readonly property alias snackBar: snack

    background: Rectangle {
        color: Theme.screenBackground
    }

    header: ToolBar {
        background: Item {}

        IconButton {
            objectName: "backButton"
            Accessible.name: "Back"
            padding: 6
            // Clear at rest, a tint of the text colour when hovered or pressed.
            fill: Theme.withAlpha(Theme.text, down ? 0.16 : hovered ? 0.08 : 0)
            contentItem: SignupIcon {
                name: "back"
                color: Theme.text
            }
            onClicked: page.backClicked()
        }
    }

    onBackClicked: {
        if (page.popsOnBack && page.StackView.view)
            page.StackView.view.pop();
    }

    SnackBar {
        id: snack
    }
}
