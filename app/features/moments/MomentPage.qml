import QtQuick
import QtQuick.Controls
import Korvantis

// One page of the viewer: the sheet frame (grab handle, close button, entrance, downward fling)
// around the drop's content: the three-dot surface while it resolves, else its slide, or the
// item pager of a multi-item drop.
Item {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property MomentWatchController controller
    // The roles of the page's row in the controller's pages.
    required property bool pending
    required property bool current
    required property string title
    required property string kind
    required property int canvasBg
    required property bool downloadsAllowed
    required property bool loading
    required property var slide
    required property var items
    required property string itemKey
    required property int itemShown
    required property var canvasItems
    required property real canvasWidth
    required property real canvasHeight
    // The same values for the slides, each with its own change signal.
    readonly property QtObject page: QtObject {
        readonly property bool pending: root.pending
        readonly property bool current: root.current
        readonly property string title: root.title
        readonly property string kind: root.kind
        readonly property int canvasBg: root.canvasBg
        readonly property bool downloadsAllowed: root.downloadsAllowed
        readonly property var canvasItems: root.canvasItems
        readonly property real canvasWidth: root.canvasWidth
        readonly property real canvasHeight: root.canvasHeight
    }

    signal closeRequested()
    signal flung(real velocity)
    signal storyRequested(string body, string family, string title)
    signal linkRequested(var link)
    // A tap at that horizontal position of the page (the player's width).
    signal tapped(real x)

    // The viewer's tap zones lie beneath the page's content: controls take their own presses,
    // and a drag still moves the pager (the handler only watches, it never grabs).
    TapZones {}

    MomentSheet {
        anchors.fill: parent
        controller: root.controller
        onCloseRequested: root.closeRequested()
        onFlung: (velocity) => root.flung(velocity)

        Loader {
            anchors.fill: parent
            anchors.margins: 0.7
            sourceComponent: root.pending ? resolving
                           : root.items.length > 1 ? itemPager
                           : root.loading ? loadingBox
                           : single
        }
    }

    Component {
        id: resolving
        Rectangle {
            objectName: "momentResolving"
            color: Theme.momentSurface
            MomentThreeDots {
                anchors.centerIn: parent
                color: Theme.momentMenuIcon
            }
        }
    }

    Component {
        id: loadingBox
        Rectangle {
            color: Theme.momentViewerBackground
            BusyIndicator {
                anchors.centerIn: parent
                running: true
            }
        }
    }

    Component {
        id: single
        MomentSlide {
            services: root.services
            slide: root.slide
            page: root.page
            controller: root.controller
            onStoryRequested: (body, family, title) => root.storyRequested(body, family, title)
            onLinkRequested: (link) => root.linkRequested(link)
        }
    }

    Component {
        id: itemPager
        Item {
            readonly property var items: root.items
            readonly property int shown: root.itemShown

            Component.onCompleted: root.controller.setItemCount(root.itemKey, items.length)
            onItemsChanged: root.controller.setItemCount(root.itemKey, items.length)

            Connections {
                target: root.controller
                function onItemIndexRequested(itemKey, index) {
                    if (itemKey === root.itemKey && root.current)
                        items_.currentIndex = index;
                }
            }

            ListView {
                id: items_
                objectName: "momentItemPager"
                anchors.fill: parent
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                highlightMoveDuration: 230
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                model: parent.items
                // A nested pager takes the presses it sees: the tap zones follow it here.
                TapZones {}
                currentIndex: parent.shown
                onCurrentIndexChanged: root.controller.setItemShown(root.itemKey, currentIndex)
                delegate: MomentSlide {
                    services: root.services
                    required property var modelData
                    width: items_.width
                    height: items_.height
                    visible: x + width > items_.contentX && x < items_.contentX + items_.width
                    slide: modelData
                    page: root.page
                    controller: root.controller
                    onStoryRequested: (body, family, title) => root.storyRequested(body, family, title)
                    onLinkRequested: (link) => root.linkRequested(link)
                }
            }

            Rectangle {
                objectName: "momentItemPill"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: pillText.implicitWidth + 24
                height: pillText.implicitHeight + 8
                radius: 12
                color: Theme.momentLoadingScrim
                border.width: 0.5
                border.color: Theme.onDarkBorder
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: (items_.currentIndex + 1) + " / " + parent.parent.items.length
                    color: Theme.inkOnDark
                    font.family: "Poppins"
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }

            IconButton {
                objectName: "momentNextItem"
                visible: items_.currentIndex < parent.items.length - 1
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                Accessible.name: "Next item"
                ToolTip.text: "Next item"
                ToolTip.visible: hovered
                padding: 6
                fill: Theme.scrimDim
                contentItem: MomentIcon { name: "chevron_right"; color: Theme.inkOnDark }
                onClicked: items_.currentIndex = items_.currentIndex + 1
            }
        }
    }

    // The viewer's tap zones; they lie beneath the page's content, so controls take their own
    // presses, and they only watch (never grab), so a drag still moves the pagers.
    component TapZones: TapHandler {
        property bool held: false
        longPressThreshold: 0.5
        onTapped: (point) => root.tapped(root.mapFromItem(null, point.scenePosition).x)
        onLongPressed: {
            held = true;
            root.controller.longPress(true);
        }
        onPressedChanged: {
            if (!pressed && held) {
                held = false;
                root.controller.longPress(false);
            }
        }
    }
}
