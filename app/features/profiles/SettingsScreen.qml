pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The user's own settings: for now a placeholder panel with the account and the navigation
// style buttons. Picking a style changes navStyle, which its opener follows through
// navStyleChanged.
Page {
    id: screen

    objectName: "settingsScreen"
    Accessible.name: "Settings"

    property var account: null
    property int navStyle: NavBarStyle.Feather

    PlaceholderPanel {
        anchors.fill: parent
        title: "Settings"
        lines: ["Account: " + (screen.account && screen.account.username ? screen.account.username
                                                                         : "none")]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }

    RowLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        spacing: 8

        Repeater {
            model: [{ title: "Arc", style: NavBarStyle.Arc },
                { title: "Straight", style: NavBarStyle.Straight },
                { title: "Feather", style: NavBarStyle.Feather }]

            Button {
                required property var modelData
                objectName: "navStyle" + modelData.title
                text: modelData.title
                checkable: true
                checked: screen.navStyle === modelData.style
                onClicked: screen.navStyle = modelData.style
            }
        }
    }
}
