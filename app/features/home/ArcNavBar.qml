pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// The home shell's bottom bar: switches the pager's two pages in one of three styles and, pulled
// up, becomes the Account Center. Holds no state: everything comes from its fields.
Item {
    id: bar

    property real pagePosition: 0
    property real rainbow: 0
    property real bottomInset: 0
    // Height above the inset: 100 closed, growing to 0.75 of the window height.
    property real sheetHeight: 100
    property color backgroundColor: Theme.nightPage
    property real sheetValue: 0
    property var accounts: []
    property var activeAccount: null
    property int style: NavBarStyle.Feather

    signal tap(int index)
    signal accountSwitch(var account)
    signal close()
    signal addAccount()

    readonly property string shownStyle: {
        if (style === NavBarStyle.Straight && sheetValue < 0.01)
            return "straight";
        if (style === NavBarStyle.Feather && sheetValue < 0.01)
            return "feather";
        return "arc";
    }
    readonly property int _selected: Math.max(0, Math.min(1, Math.round(pagePosition)))
    readonly property color _panelColor: Theme.homeNavPanel
    // Destination 0 shows the house picture, destination 1 the looping money animation.
    readonly property string _homeImage: Theme.isDark ? "qrc:/korvantis/assets/white_home.png"
                                                : "qrc:/korvantis/assets/black_home.png"
    readonly property string _moneyAnimation: "qrc:/korvantis/assets/animations/Money.json"

    height: sheetHeight + bottomInset

    // --- Straight and feather bars ---------------------------------------------------------------

    Item {
        id: flatPanel
        objectName: "flatPanel"
        visible: bar.shownStyle !== "arc"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bar.bottomInset + (bar.shownStyle === "straight" ? 48 : 52)

        // The panel takes every press in its area, also those off its icons: the page under it
        // (a game card) must not see them.
        PressStop {}

        Rectangle {
            anchors.fill: parent
            visible: bar.shownStyle === "straight"
            color: bar._panelColor

            Rectangle {
                width: parent.width
                height: 0.5
                color: Theme.separator
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: bar.shownStyle === "feather"
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.withAlpha(bar._panelColor, 0) }
                GradientStop { position: 0.6; color: bar._panelColor }
                GradientStop { position: 1; color: bar._panelColor }
            }
        }

        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: bar.bottomInset

            Repeater {
                model: 2

                FlatNavTab {
                    required property int index
                    objectName: "flatTab" + index
                    Accessible.name: index === 0 ? "Home" : "Earnings"
                    width: parent.width / 2
                    height: parent.height
                    imageAsset: index === 0 ? bar._homeImage : ""
                    lottieAsset: index === 1 ? bar._moneyAnimation : ""
                    selected: bar._selected === index
                    size: bar.shownStyle === "straight" ? 34 : 42
                    onTap: bar.tap(index)
                }
            }
        }
    }

    // --- Arc bar ---------------------------------------------------------------------------------

    Item {
        objectName: "arcBar"
        visible: bar.shownStyle === "arc"
        anchors.fill: parent

        ArcPainter {
            width: parent.width
            height: bar.sheetHeight
            pagePosition: bar.pagePosition
            rainbow: bar.rainbow
            color: bar.backgroundColor
            sheetValue: bar.sheetValue
        }

        Repeater {
            model: 2

            Item {
                id: destination
                required property int index
                readonly property var geometry: HomeLayout.arcDestination(bar.width, index,
                                                                          bar.pagePosition,
                                                                          bar.sheetValue)
                objectName: "arcDestination" + index
                Accessible.role: Accessible.PageTab
                activeFocusOnTab: true
                Accessible.name: index === 0 ? "Home" : "Earnings"
                Accessible.checkable: true
                Accessible.checked: bar._selected === index
                Accessible.onPressAction: bar.tap(destination.index)
                x: geometry.x - geometry.edge / 2
                y: geometry.y - geometry.edge / 2
                width: geometry.edge
                height: geometry.edge
                opacity: geometry.opacity

                NavIcon {
                    anchors.centerIn: parent
                    width: destination.geometry.iconEdge
                    height: destination.geometry.iconEdge
                    imageAsset: destination.index === 0 ? bar._homeImage : ""
                    lottieAsset: destination.index === 1 ? bar._moneyAnimation : ""
                }

                TapHandler {
                    enabled: bar.sheetValue <= 0.1
                    onTapped: bar.tap(destination.index)
                }
            }
        }

        AccountCenter {
            objectName: "accountCenter"
            visible: bar.sheetValue > 0.01
            coveredScope: bar.parent
            x: 0
            y: 30 - 30 * bar.sheetValue
            width: parent.width
            height: bar.sheetHeight - y
            opacity: bar.sheetValue * bar.sheetValue * bar.sheetValue
            accounts: bar.accounts
            activeAccount: bar.activeAccount
            onAccountSwitch: account => bar.accountSwitch(account)
            onClose: bar.close()
            onAddAccount: bar.addAccount()
        }

        Rectangle {
            visible: bar.bottomInset > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: bar.bottomInset
            color: Theme.text
        }
    }
}
