import QtQuick
import QtQuick.Controls
import Korvantis

// The screen of the active tab. Only that screen exists: it is made afresh whenever another tab
// becomes active (also of the same kind) and released with its tab, while rebuilds of the shell
// hand it new arguments without making it again. One screen per tab: the host's own creation
// announces the active tab as well, which makes nothing again.
Item {
    id: host

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property HomeShellState shellState

    readonly property string activeTabId: shellState.tabs.activeTabId
    // The data of the tab the screen was made for; taken only when the screen is made.
    property var _tabData: ({})
    // The tab whose screen is loaded.
    property string _loadedTabId
    readonly property var _profileId: shellState.activeProfileId.length > 0
                                      ? shellState.activeProfileId : null

    onActiveTabIdChanged: _reload()
    Component.onCompleted: _reload()

    function _reload() {
        if (activeTabId === _loadedTabId)
            return;
        _loadedTabId = activeTabId;
        loader.sourceComponent = undefined;
        _tabData = shellState.tabs.activeData;
        switch (shellState.tabs.activeKind) {
        case "community": loader.sourceComponent = communityTab; break;
        case "community_preview": loader.sourceComponent = previewTab; break;
        case "user_profile": loader.sourceComponent = profileTab; break;
        case "search": loader.sourceComponent = searchTab; break;
        case "settings": loader.sourceComponent = settingsTab; break;
        case "creator_dashboard": loader.sourceComponent = dashboardTab; break;
        default: break;
        }
    }

    function _text(value) {
        return value === undefined || value === null ? null : String(value);
    }

    Loader {
        id: loader
        objectName: "tabScreen"
        anchors.fill: parent
        // A screen that plays animations or names its chat as the one read is told it is shown
        // while the tab area is.
        onLoaded: {
            if ("shown" in item)
                item.shown = Qt.binding(() => host.visible);
        }
    }

    // A message for the shell's snack bar.
    signal snackRequested(string text)

    // A community left from its settings, or one this account was removed from, closes its tab;
    // the shell tells. It is told first: closing the last tab ends this screen.
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onCommunityLeft(message) {
            host.snackRequested(message);
            host.shellState.tabs.closeTab(host.activeTabId);
        }
        function onCommunityClosed(message) {
            host.snackRequested(message);
            host.shellState.tabs.closeTab(host.activeTabId);
        }
    }

    Component {
        id: communityTab
        CommunityMessagesScreen {
            services: host.services
            communityName: host._text(host._tabData.name) ?? "Community"
            memberCount: host._tabData.member_count !== undefined
                         && host._tabData.member_count !== null ? host._tabData.member_count : 1
            communityId: host._text(host._tabData.id) ?? ""
            communitySlug: host._text(host._tabData.slug)
            avatarUrl: host._text(host._tabData.avatar_url)
            cardAsset: host._text(host._tabData.card_asset)
            profileId: host._profileId
        }
    }

    Component {
        id: previewTab
        CommunityPreviewScreen {
            // The tab's payload, read once from the host.
            readonly property var tab: host._tabData
            services: host.services
            communityId: tab.communityId ?? ""
            communityName: tab.communityName ?? ""
            communitySlug: tab.communitySlug ?? null
            description: tab.description ?? ""
            memberCount: tab.memberCount ?? 0
            isPublic: tab.isPublic ?? true
            avatarUrl: tab.avatarUrl ?? null
            cardAsset: tab.cardAsset ?? null
            profileId: tab.profileId ?? null
            opensCommunityInShell: true
            onOpenCommunity: community => host.shellState.tabs.openCommunity(community)
        }
    }

    Component {
        id: profileTab
        OtherUsersProfileScreen {
            services: host.services
            userId: host._tabData.user_id ?? ""
            username: host._text(host._tabData.username)
            avatarUrl: host._text(host._tabData.avatar_url)
            currentProfileId: host._profileId
            opensPreviewInShell: true
            onOpenCommunityPreview: payload => host.shellState.openCommunityPreviewTab(payload)
        }
    }

    Component {
        id: searchTab
        SearchCommunitiesScreen {
            services: host.services
            profileId: host._profileId
            opensProfileInShell: true
            opensPreviewInShell: true
            onOpenUserProfile: (userId, username, avatarUrl) =>
                host.shellState.openUserProfileTab(userId, username, avatarUrl)
            onOpenCommunityPreview: payload => host.shellState.openCommunityPreviewTab(payload)
        }
    }

    Component {
        id: settingsTab
        SettingsScreen {
            services: host.services
            account: host.shellState.activeAccount
            navStyle: host.shellState.navStyle
            onNavStyleChanged: host.shellState.navStyle = navStyle
            onAccountValueChanged: (key, value) => host.shellState.setActiveAccountValue(key, value)
        }
    }

    Component {
        id: dashboardTab
        PartnerDashboardScreen {
            services: host.services
            profileId: host.shellState.activeProfileId
        }
    }
}
