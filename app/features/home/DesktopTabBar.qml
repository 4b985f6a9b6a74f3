pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// The strip of open tabs above the wide layout's right side; takes no space without tabs.
Item {
    id: strip

    required property DesktopTabModel tabs
    property color dividerColor: Theme.homeTabDivider

    height: tabs.count > 0 ? 48 : 0
    visible: tabs.count > 0

    readonly property color _textColor: Theme.text

    function scrollBy(dx: real) {
        if (list.contentWidth <= 0 || list.width <= 0)
            return;
        const end = Math.max(0, list.contentWidth - list.width) + list.originX;
        scrollAnimation.stop();
        scrollAnimation.to = Math.max(list.originX, Math.min(end, list.contentX + dx));
        scrollAnimation.start();
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentX"
        duration: 300
        easing.type: Easing.OutQuad
    }

    // A glyph button: clear at rest, a tint of the text colour when hovered or pressed.
    component GlyphButton: IconButton {
        id: glyphButton
        hoverTint: strip._textColor
        padding: 6
        contentItem: Text {
            text: glyphButton.text
            font: glyphButton.font
            color: strip._textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    GlyphButton {
        id: leftArrow
        objectName: "tabsLeft"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2039"
        Accessible.name: "Scroll tabs left"
        font.pixelSize: 22
        onClicked: strip.scrollBy(-200)
    }

    ListView {
        id: list
        objectName: "tabList"
        anchors.left: leftArrow.right
        anchors.right: rightArrow.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        orientation: ListView.Horizontal
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.tabs
        // Opening or activating a tab does not scroll the row.
        highlightFollowsCurrentItem: false
        currentIndex: -1

        delegate: Rectangle {
            id: entry
            required property string tabId
            required property string title
            required property string avatarUrl
            required property string kind
            required property bool active

            objectName: "tab_" + tabId
            Accessible.role: Accessible.PageTab
            activeFocusOnTab: true
            Accessible.name: title
            Accessible.checkable: true
            Accessible.checked: active
            Accessible.onPressAction: strip.tabs.activate(entry.tabId)
            height: ListView.view.height
            width: Math.min(240, content.implicitWidth + 24)
            color: active ? (Theme.homeTabActive) : "transparent"

            Rectangle {
                visible: entry.active
                width: parent.width
                height: 2
                color: Theme.systemBlue
            }
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: strip.dividerColor
            }

            TapHandler {
                onTapped: strip.tabs.activate(entry.tabId)
            }

            Row {
                id: content
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                spacing: 8
                opacity: entry.active ? 1 : 0.55

                Rectangle {
                    visible: entry.avatarUrl.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: 10
                    color: Theme.homeTabIconPlaceholder

                    // A clip cuts square: the picture draws its own disc.
                    RoundPicture {
                        anchors.fill: parent
                        source: HomeLayout.safeImageProvider(entry.avatarUrl)
                    }
                }
                Label {
                    visible: entry.avatarUrl.length === 0 && entry.kind === "creator_dashboard"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u25a6"
                    Accessible.name: "Dashboard"
                    font.pixelSize: 16
                    color: strip._textColor
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 150)
                    text: entry.title
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: entry.active ? Font.DemiBold : Font.Normal
                    color: strip._textColor
                }
                GlyphButton {
                    // A tab cut off on the left keeps its place but not its close button: what
                    // shows beside the arrow would close a tab whose name is out of sight.
                    readonly property bool _startShown: entry.x >= list.contentX - 0.5
                    objectName: "closeTab"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 24
                    implicitHeight: 24
                    opacity: _startShown ? 1 : 0
                    enabled: _startShown
                    Accessible.ignored: !_startShown
                    text: "\u2715"
                    Accessible.name: "Close the tab " + entry.title
                    font.pixelSize: 11
                    onClicked: strip.tabs.closeTab(entry.tabId)
                }
            }
        }
    }

    GlyphButton {
        id: rightArrow
        objectName: "tabsRight"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "\u203a"
        Accessible.name: "Scroll tabs right"
        font.pixelSize: 22
        onClicked: strip.scrollBy(200)
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: strip.dividerColor
    }
}
