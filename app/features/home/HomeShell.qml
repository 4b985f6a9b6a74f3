import QtQuick
import QtQuick.Controls
import Korvantis

// The signed-in main window. Below 768 logical pixels: the two-page pager with its bottom bar.
// From 768: that pager in a resizable left pane, with tabs on the right. The state keeps the
// accounts, tabs, pane width and style across both layouts.
Page {
    id: shell

    objectName: "homeShell"
    Accessible.name: "Home"

    property ServicesContextHolder services

    // The profile to make active first; empty for none.
    property string profileId
    // The opener connects this to the process-wide theme toggle.
    signal toggleTheme()

    readonly property real windowWidth: Window.window ? Window.width : width
    readonly property real windowHeight: Window.window ? Window.height : height
    readonly property bool wide: windowWidth >= LayoutMetrics.wideMinWidth
    readonly property color dividerColor: Theme.homeDivider
    property Item _banner: null
    // The chat pushed over the home in the narrow layout, while it lives.
    property Item _narrowChat: null
    // The community whose chat is in front: the active tab when wide, the pushed chat when
    // narrow. The home list reads its live messages instead of counting them as unread.
    readonly property string readingCommunityId: {
        if (wide) {
            const tab = homeState.tabs.activeData;
            return homeState.tabs.activeKind === "community" && tab.id !== undefined
                   && tab.id !== null ? String(tab.id) : "";
        }
        return _narrowChat && _narrowChat.StackView.status === StackView.Active
               ? _narrowChat.communityId : "";
    }

    // A chat that another page put on top (a preview replaced by the chat it joined) is the
    // narrow chat as well.
    Connections {
        target: shell.StackView.view
        function onCurrentItemChanged() {
            const item = shell.StackView.view.currentItem;
            if (item && item !== shell._narrowChat && item.objectName === "communityMessagesScreen")
                shell._narrowChat = item;
        }
    }

    // A chat opened narrow becomes a tab once the window is wide, unless a page covers it or it
    // holds work of its own (the tab makes the chat anew): then it stays a page.
    onWideChanged: {
        const view = shell.StackView.view;
        if (!wide || !_narrowChat || !view || view.currentItem !== _narrowChat
                || _narrowChat.holdsOpenWork)
            return;
        const chat = _narrowChat;
        const row = {
            id: chat.communityId, name: chat.communityName, member_count: chat.memberCount,
            slug: chat.communitySlug, avatar_url: chat.avatarUrl, card_asset: chat.cardAsset
        };
        _narrowChat = null;
        view.pop(shell, StackView.Immediate);
        homeState.tabs.openCommunity(row);
    }

    background: Rectangle {
        color: Theme.pageBackground
    }

    HomeShellState {
        id: homeState
        services: shell.services
        profileId: shell.profileId
        windowWidth: shell.windowWidth
        onCommunityPageRequested: values => shell._narrowChat = Routes.push(
            shell.StackView.view, Qt.resolvedUrl("../chat/screen/CommunityMessagesScreen.qml"),
            shell._withServices(values))
        onCommunityPreviewPageRequested: values =>
            shell._push(Qt.resolvedUrl("../communities/CommunityPreviewScreen.qml"),
                        shell._withServices(values))
        onSettingsPageRequested: shell._pushSettings()
        // The dashboard slides up from the bottom edge over 350 ms.
        onPartnerDashboardPageRequested: Routes.push(
            shell.StackView.view, Qt.resolvedUrl("../earnings/PartnerDashboardScreen.qml"),
            shell._withServices({ profileId: homeState.activeProfileId }), Routes.fromBottom, 350)
        onMiniChatDrawerRequested: values => shell._openMiniChat(values)
        onCommunityLinkErrorRequested: {
            if (shell._communityNotFound === null)
                shell._communityNotFound = communityNotFoundComponent.createObject(shell);
            shell._communityNotFound.open();
        }
        onBannerRequested: payload => shell._showBanner(payload)
        onUpcomingSheetRequested: {
            if (shell._upcomingSheet === null) {
                shell._upcomingSheet = upcomingSheetComponent.createObject(shell);
                shell._upcomingSheet.closeRequested.connect(() => homeState.closeUpcomingSheet());
            }
            shell._upcomingSheet.open();
        }
        // One not made yet has nothing to close.
        onUpcomingSheetCloseRequested: {
            if (shell._upcomingSheet !== null)
                shell._upcomingSheet.close();
        }
        onEarlyAccessDialogRequested: {
            if (shell._earlyAccess === null)
                shell._earlyAccess = earlyAccessComponent.createObject(shell);
            shell._earlyAccess.open();
        }
    }

    Component.onCompleted: {
        homeState.start();
        firstFrame.start();
    }
    Component.onDestruction: {
        if (_banner)
            _banner.destroy();
    }

    Timer {
        id: firstFrame
        interval: 0
        onTriggered: homeState.firstFrameShown()
    }

    // A notice for the person landing here from a page that closed (leaving a community).
    function showSnackBar(text: string) {
        snackBar.show(text);
    }

    // The properties of a page opened from here, with this screen's context.
    function _withServices(values) {
        return Object.assign({ services: shell.services }, values);
    }

    function _push(url, properties) {
        Routes.push(shell.StackView.view, url, properties);
    }

    // Settings and the inbox slide in from the left edge over 350 ms.
    function _pushSettings() {
        const page = Routes.push(shell.StackView.view, Qt.resolvedUrl("../profiles/SettingsScreen.qml"), {
            services: shell.services,
            account: homeState.activeAccount,
            navStyle: homeState.navStyle
        }, Routes.fromLeft, 350);
        if (page) {
            page.navStyleChanged.connect(() => homeState.navStyle = page.navStyle);
            page.accountValueChanged.connect((key, value) => homeState.setActiveAccountValue(key, value));
        }
    }

    function _openInbox() {
        Routes.push(shell.StackView.view, Qt.resolvedUrl("../inbox/InboxScreen.qml"),
                    { services: shell.services, profileId: homeState.activeProfileId }, Routes.fromLeft, 350);
    }

    function _addAccount() {
        Routes.replace(shell.StackView.view, null, Qt.resolvedUrl("../signin/LauncherLoginScreen.qml"),
                       { services: shell.services });
    }

    function _openMiniChat(values) {
        // Asked for from the communities page: the sheet opens over its pane.
        Routes.openMiniChat(homePane, shell.services, values);
    }

    function _showBanner(payload) {
        if (_banner)
            _banner.destroy();
        const banner = bannerComponent.createObject(shell.Overlay.overlay,
                                                    { payload: payload });
        _banner = banner;
        banner.tapped.connect(() => {
            banner.destroy();
            if (shell._banner === banner)
                shell._banner = null;
            homeState.openNotification(payload);
        });
        banner.dismissed.connect(() => {
            banner.destroy();
            if (shell._banner === banner)
                shell._banner = null;
        });
    }

    // --- Layouts -----------------------------------------------------------------------------

    HomePane {
        id: homePane
        services: shell.services
        objectName: "homePane"
        ShellPane.isPane: true
        ShellPane.footHeight: homePane.footHeight
        x: 0
        height: shell.height
        // leftPaneWidth is read so that a drag re-evaluates the width.
        width: shell.wide ? (homeState.leftPaneWidth, homeState.paneWidth(shell.width))
                          : shell.width
        shellState: homeState
        pageStack: shell.StackView.view
        windowHeight: shell.windowHeight
        readingCommunityId: shell.readingCommunityId
        onToggleTheme: shell.toggleTheme()
        onAddAccount: shell._addAccount()
        onOpenInbox: shell._openInbox()
        onOpenMiniChat: args => shell._openMiniChat(args)

        Rectangle {
            visible: shell.wide
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: shell.dividerColor
        }

        // Declared in the pager's pane: the notice shows over the home pages, above their bar.
        SnackBar {
            id: snackBar
            objectName: "homeSnackBar"
            parent: shell.Overlay.overlay
        }
    }

    Item {
        id: rightSide
        objectName: "rightSide"
        visible: shell.wide
        x: homePane.width
        width: shell.width - x
        height: shell.height

        Item {
            id: divider
            objectName: "paneDivider"
            width: 10
            height: parent.height

            Rectangle {
                anchors.centerIn: parent
                width: 2
                height: 80
                radius: 1
                color: shell.dividerColor
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SplitHCursor
                Accessible.role: Accessible.Grip
                Accessible.name: "Resize the communities pane"
                property real _lastX: 0
                onPressed: mouse => _lastX = mapToItem(shell, mouse.x, 0).x
                onPositionChanged: mouse => {
                    const sceneX = mapToItem(shell, mouse.x, 0).x;
                    homeState.dragDivider(shell.width, sceneX - _lastX);
                    _lastX = sceneX;
                }
            }
        }

        DesktopTabBar {
            id: tabBar
            x: divider.width
            width: parent.width - x
            tabs: homeState.tabs
            dividerColor: shell.dividerColor
        }

        Loader {
            objectName: "tabScreenHost"
            ShellPane.isPane: true
            x: divider.width
            y: tabBar.height
            width: parent.width - x
            height: parent.height - y
            // Kept while the window is narrow (the pane is hidden then): a page opened inside
            // the tab, or a draft, is there again when the window is wide again.
            active: homeState.tabs.activeTabId.length > 0
            sourceComponent: DesktopTabScreen {
                services: shell.services
                shellState: homeState
                onSnackRequested: text => paneSnackBar.show(text)
            }
        }

        // What a tab says as it closes (a community left or removed from) shows in this pane,
        // which the tab held; the tab itself is gone.
        SnackBar {
            id: paneSnackBar
            objectName: "paneSnackBar"
        }

        DesktopPlaceholder {
            objectName: "desktopPlaceholder"
            visible: homeState.tabs.activeTabId.length === 0
            x: divider.width
            y: tabBar.height
            width: parent.width - x
            height: parent.height - y
        }
    }

    // --- Notices, dialogs and drawers ---------------------------------------------------------

    // Made the first time they open; they go with the shell.
    property UpcomingFeaturesSheet _upcomingSheet: null
    property EarlyAccessDialog _earlyAccess: null
    property CommunityNotFoundDialog _communityNotFound: null
    Component {
        id: upcomingSheetComponent
        UpcomingFeaturesSheet {}
    }
    Component {
        id: earlyAccessComponent
        EarlyAccessDialog {}
    }
    Component {
        id: communityNotFoundComponent
        CommunityNotFoundDialog {}
    }

    Component {
        id: bannerComponent
        InAppNotificationBanner {}
    }
}
