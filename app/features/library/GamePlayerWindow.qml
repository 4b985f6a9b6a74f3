import QtQuick
import QtQuick.Controls
import Korvantis

// The window of korvantis-game-player: GamePlayerPage on a route stack of its own. Leaving the
// page ends the player.
ApplicationWindow {
    id: window

    // A game map of GamesCatalogSectionState.
    required property var game

    width: 1200
    height: 800
    minimumWidth: 360
    minimumHeight: 600
    title: (game.title ?? "") + " - Korvantis Communities"
    color: Theme.shade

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
        id: stack

        property bool _opened: false

        anchors.fill: parent
        initialItem: Item {}
        onDepthChanged: {
            if (depth > 1)
                _opened = true;
            else if (_opened)
                Qt.quit();
        }
        Component.onCompleted: push(Qt.resolvedUrl("GamePlayerPage.qml"), { game: window.game },
                                    StackView.Immediate)
    }
}
