import QtQuick
import Korvantis

// The two-bar menu button of the communities page header; the upper bar is the longer one.
Item {
    id: menu

    property color color: Theme.text

    signal tapped()

    implicitWidth: 40
    implicitHeight: 40
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Settings"
    Accessible.onPressAction: menu.tapped()

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Rectangle {
            width: 22
            height: 3
            radius: 1.5
            color: menu.color
        }

        Rectangle {
            width: 14
            height: 3
            radius: 1.5
            color: menu.color
        }
    }

    TapHandler {
        onTapped: menu.tapped()
    }
}
