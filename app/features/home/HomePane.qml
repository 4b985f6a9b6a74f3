import QtQuick
import QtQuick.Controls
import Korvantis

// The home pane: the two-page pager (communities, earnings) with the bottom bar, the partner
// pill and the notification handle. Fills the window below 768 logical pixels; above, it is the
// left pane.
Item {
    id: layout

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property HomeShellState shellState
    property real windowHeight: 844
    property real bottomInset: 0
    // The route stack the earnings page pushes its pages on.
    property Item pageStack: null
    // The community whose chat is in front, empty for none.
    property string readingCommunityId

    signal toggleTheme()
    signal addAccount()
    signal openInbox()
    // A mini chat of the communities page; args.closed() runs when its drawer closes.
    signal openMiniChat(var args)

    // Progress of the Account Center sheet (0 closed, 1 open) and strength of the rainbow.
    property real sheetValue: 0
    property real rainbow: 0
    property bool _rainbowOn: false

    readonly property color pageColor: Theme.pageBackground
    // The bottom bar: the pages' content reaches it and never goes under it.
    readonly property real barFoot: bottomInset + 100
    // The bar and, above it, the partner pill and the notification handle (the taller of the
    // two, 24 over the bar). The pages' lists end with that much empty room, so that their last
    // item scrolls clear of the floating pieces, and their snack bars rise above it.
    readonly property real pageFoot: barFoot + 24 + notificationHandle.height + 8
    readonly property real pagePosition: pager.width > 0
        ? Math.max(0, Math.min(1, pager.contentItem.contentX / pager.width)) : 0
    readonly property real barHeight: {
        const t = 1 - Math.pow(1 - sheetValue, 3);
        return 100 + (0.75 * windowHeight - 100) * t;
    }
    // The room along the foot, or the Account Center pulled up over it: the shell makes it the
    // pane's ShellPane.footHeight, above which snack bars of the pages rise.
    readonly property real footHeight: Math.max(pageFoot, bottomInset + barHeight)

    function openSheet() { _animateSheet(1); }
    function closeSheet() { _animateSheet(0); }
    function goToPage(index: int) { pager.setCurrentIndex(index); }

    function _animateSheet(target: real) {
        sheetAnimation.stop();
        sheetAnimation.to = target;
        sheetAnimation.duration = 400 * Math.abs(target - sheetValue);
        sheetAnimation.start();
    }

    function _animateRainbow(target: real) {
        rainbowAnimation.stop();
        rainbowAnimation.to = target;
        rainbowAnimation.duration = 320 * Math.abs(target - rainbow);
        rainbowAnimation.start();
    }

    onPagePositionChanged: {
        const moving = HomeLayout.swipeInProgress(pagePosition);
        if (moving && !_rainbowOn) {
            rainbowFadeDelay.stop();
            _rainbowOn = true;
            _animateRainbow(1);
        } else if (!moving && _rainbowOn) {
            _rainbowOn = false;
            rainbowFadeDelay.restart();
        }
    }

    NumberAnimation {
        id: sheetAnimation
        target: layout
        property: "sheetValue"
    }
    NumberAnimation {
        id: rainbowAnimation
        target: layout
        property: "rainbow"
    }
    Timer {
        id: rainbowFadeDelay
        interval: 200
        onTriggered: layout._animateRainbow(0)
    }

    Connections {
        target: layout.shellState
        function onAccountCenterCloseRequested() { layout.closeSheet(); }
    }

    Rectangle {
        anchors.fill: parent
        color: layout.pageColor
    }

    SwipeView {
        id: pager
        objectName: "pager"
        anchors.fill: parent
        clip: true
        // No stop of its own (it read as an unnamed tab list without a ring): Tab goes to the
        // controls of the page shown.
        focusPolicy: Qt.NoFocus
        activeFocusOnTab: false
        // While the pages slide, wide, they are drawn as one picture of the pane's size: the
        // software renderer does not clip vector icons, and those of a page still partly out
        // of the pane were left on the pane beside.
        layer.enabled: layout.width < layout.Window.width && layout.pagePosition > 0.001
                       && layout.pagePosition < 0.999
        Component.onCompleted: {
            contentItem.boundsBehavior = Flickable.StopAtBounds;
            contentItem.highlightMoveDuration = 480;
        }

        // Each page is told whether it is the one shown. A page wholly out of the pane is
        // hidden: it draws nothing (the clip alone does not keep every renderer from painting
        // it over the panes beside) and is not reported to screen readers as showing.
        CommunityContent {
            services: layout.services
            visible: layout.pagePosition < 0.999
            shown: SwipeView.isCurrentItem && layout.visible
            footRoom: layout.barFoot
            endInset: layout.pageFoot - layout.barFoot
            account: layout.shellState.activeAccount
            readingCommunityId: layout.readingCommunityId
            onToggleTheme: layout.toggleTheme()
            onOpenAccountSheet: layout.openSheet()
            onOpenSettings: layout.shellState.openSettings()
            onOpenCommunity: community => layout.shellState.openCommunity(community)
            onOpenSearchTab: layout.shellState.openSearchTab()
            onOpenCommunityPreviewTab: payload => layout.shellState.openCommunityPreviewTab(payload)
            onOpenMiniChat: args => layout.openMiniChat(args)
            // The open tab of that community shows its new name and picture too.
            onCommunityChanged: changed => layout.shellState.tabs.updateCommunity(changed)
        }

        // The earnings page is made the first time it slides into view, and loads then.
        Loader {
            id: earningsPage
            readonly property bool inView: layout.pagePosition > 0.001
            readonly property bool shown: SwipeView.isCurrentItem && layout.visible
            readonly property var profileId: layout.shellState.activeProfileId.length > 0
                                             ? layout.shellState.activeProfileId : null
            function load() {
                if (!inView || status !== Loader.Null)
                    return;
                setSource(Qt.resolvedUrl("../earnings/EarningsPage.qml"), {
                    services: layout.services,
                    shown: Qt.binding(() => earningsPage.shown),
                    pageStack: Qt.binding(() => layout.pageStack),
                    footRoom: Qt.binding(() => layout.barFoot),
                    endInset: Qt.binding(() => layout.pageFoot - layout.barFoot),
                    profileId: earningsPage.profileId
                });
            }
            visible: inView
            onInViewChanged: load()
            Component.onCompleted: load()
            // Kept up to date here: a binding among the initial values of a `var` property would
            // be stored as a function.
            Binding {
                target: earningsPage.item
                property: "profileId"
                value: earningsPage.profileId
                when: earningsPage.status === Loader.Ready
            }
        }
    }

    PartnerPill {
        objectName: "partnerPill"
        // Over the bar, under the pulled-up Account Center; declared before the bar so that Tab
        // reads them first, as they sit above it.
        z: 0.5
        visible: layout.shellState.isPartner
        collapsed: layout.shellState.partnerPillCollapsed
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: layout.height - (layout.bottomInset + 100 + 6 + 32 * layout.sheetValue) - height
        onTapped: layout.shellState.openPartnerDashboard()
    }

    DraggableNotificationHandle {
        id: notificationHandle
        objectName: "notificationHandle"
        z: 0.5
        x: -36
        y: layout.height - (layout.bottomInset + 100 + 24 + 40 * layout.sheetValue) - height
        profileId: layout.shellState.activeProfileId
        onOpenInbox: layout.openInbox()
    }

    ArcNavBar {
        id: navBar
        objectName: "navBar"
        // The pulled-up Account Center covers the pill and the notification handle.
        z: layout.sheetValue > 0 ? 1 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        pagePosition: layout.pagePosition
        rainbow: layout.rainbow
        bottomInset: layout.bottomInset
        sheetHeight: layout.barHeight
        backgroundColor: layout.pageColor
        sheetValue: layout.sheetValue
        accounts: layout.shellState.accounts
        activeAccount: layout.shellState.activeAccount
        style: layout.shellState.navStyle
        onTap: index => layout.goToPage(index)
        onAccountSwitch: account => layout.shellState.switchAccount(account)
        onClose: layout.closeSheet()
        onAddAccount: layout.addAccount()

        DragHandler {
            id: sheetDrag
            target: null
            xAxis.enabled: false
            property real _startValue: 0
            onActiveChanged: {
                if (active) {
                    sheetAnimation.stop();
                    _startValue = layout.sheetValue;
                } else if (HomeLayout.sheetOpensAfterDrag(layout.sheetValue,
                                                          centroid.velocity.y)) {
                    layout.openSheet();
                } else {
                    layout.closeSheet();
                }
            }
            onTranslationChanged: {
                if (active)
                    layout.sheetValue = Math.max(0, Math.min(1, _startValue
                        - translation.y / Math.max(1, layout.windowHeight)));
            }
        }
    }
}
