import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The home communities page, the first page of the shell's pager: header, search bar, thoughts,
// mini chats, filter chips with the section search, and the community list (or the skeleton,
// the games section, the mini-chat list or the empty state). Data and writes live in
// CommunityContentState; the page shows them and routes every control.
Item {
    id: page

    objectName: "communityContent"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The room at the foot that the scrolling content never enters (the navigation bar).
    property real footRoom: 100
    // The empty room the list ends with, so that its last item scrolls clear of what floats
    // over its foot.
    property real endInset: 0
    // The active saved-account map, or null.
    property var account: null
    // The community whose chat is in front, empty for none.
    property string readingCommunityId
    // The page is the one its holder shows now; its animations play only then.
    property bool shown: true

    signal toggleTheme()
    signal openAccountSheet()
    signal openSettings()
    // A member community's row (id, name, avatar_url, slug, description, member_count,
    // is_public, card_asset).
    signal openCommunity(var community)
    signal openSearchTab()
    signal openCommunityPreviewTab(var payload)
    // A mini chat to show in the shell's drawer: profileId, avatarUrl, otherUserId, username,
    // initialChatId and closed, a function the drawer calls once it has closed.
    signal openMiniChat(var args)
    // A listed community's new values (id and the changed name, avatar_url, card_asset).
    signal communityChanged(var changed)

    readonly property color _main: Theme.text
    readonly property real _windowWidth: Window.window ? Window.width : page.width
    readonly property real _windowHeight: Window.window ? Window.height : page.height
    readonly property var _profileId: pageState.profileId.length > 0 ? pageState.profileId : null
    readonly property var _chips: [
        { key: "all", label: "All", icon: "" },
        { key: "public", label: "Public", icon: "" },
        { key: "unread", label: "Unread", icon: "" },
        { key: "important", label: "Important", icon: "" },
        { key: "mini", label: "Mini Chat", icon: "chat" },
        { key: "games", label: "Games", icon: "gamepad" }
    ]
    readonly property var _cardAssets: ["qrc:/korvantis/assets/3.png", "qrc:/korvantis/assets/8.png",
        "qrc:/korvantis/assets/7.png", "qrc:/korvantis/assets/6.png",
        "qrc:/korvantis/assets/5.png"]
    property bool _sectionSearchOpen: false
    property bool _miniChatsCollapsed: true
    // A pull-to-refresh runs: its indicator stays until the load ends.
    property bool _pulled: false

    CommunityContentState {
        id: pageState
        services: page.services
        account: page.account
        readingCommunityId: page.readingCommunityId
        onSnackRequested: text => snackBar.show(text)
        onCommunityRowChanged: row => page.communityChanged(row)
        onLoadingChanged: {
            if (!loading)
                page._pulled = false;
        }
    }

    // --- Navigation -----------------------------------------------------------------------------

    function _stackView() {
        let item = page;
        while (item && !item.StackView.view)
            item = item.parent;
        return item ? item.StackView.view : null;
    }

    function _openSearch() {
        if (page._windowWidth >= LayoutMetrics.wideMinWidth) {
            page.openSearchTab();
            return;
        }
        const view = _stackView();
        if (view)
            view.push(Qt.resolvedUrl("SearchCommunitiesScreen.qml"), {
                services: page.services,
                searchFieldColor: Theme.searchField,
                hintColor: Theme.communityHint,
                textColor: page._main,
                profileId: page._profileId
            });
    }

    function _openCreation() {
        const view = _stackView();
        if (!view)
            return;
        const wizard = view.push(Qt.resolvedUrl("../management/CommunityCreationScreen.qml"), {
            services: page.services,
            profileId: page._profileId
        });
        // The new community is listed by the time its chat is left.
        if (wizard)
            wizard.communityCreated.connect(() => pageState.reload());
    }

    function _openMiniChat(args) {
        const request = Object.assign({}, args);
        request.closed = () => pageState.reload();
        page.openMiniChat(request);
    }

    // --- Sheets ---------------------------------------------------------------------------------

    function _manage(community) {
        if (!community || community.id === undefined || community.id === null
                || String(community.id) === "")
            return;
        manageSheet.community = community;
        manageSheet.open();
    }

    function _manageMiniChat(chat) {
        if (!chat || chat.id === undefined || chat.id === null || String(chat.id) === "")
            return;
        removeMiniChatSheet.miniChat = chat;
        removeMiniChatSheet.open();
    }

    ManageCommunitySheet {
        id: manageSheet
        parent: Overlay.overlay
        onFinished: result => {
            if (result === "remove") {
                pageState.hideCommunity(manageSheet.community);
            } else if (result === true) {
                importantSheet.community = manageSheet.community;
                importantSheet.open();
            }
        }
    }

    ImportantSheet {
        id: importantSheet
        parent: Overlay.overlay
        onConfirmed: pageState.confirmImportant(importantSheet.community)
    }

    RemoveMiniChatSheet {
        id: removeMiniChatSheet
        parent: Overlay.overlay
        onFinished: remove => {
            if (remove)
                pageState.hideMiniChat(removeMiniChatSheet.miniChat);
        }
    }

    // --- Page -----------------------------------------------------------------------------------

    Flickable {
        id: scroller
        objectName: "communityScroll"
        anchors.fill: parent
        anchors.bottomMargin: page.footRoom
        bottomMargin: page.endInset
        clip: true
        contentWidth: width
        // Always scrollable, so that a pull refreshes even a short page.
        contentHeight: Math.max(content.height, height + 1)
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: {
            if (contentY < -70 && !page._pulled) {
                page._pulled = true;
                pageState.reload();
            }
        }

        Column {
            id: content
            width: scroller.width

            // Header: menu, account chip, theme switch and plus.
            RowLayout {
                id: header
                x: 16
                width: parent.width - 32
                height: 64
                spacing: 0

                HamburgerIcon {
                    objectName: "menuButton"
                    color: page._main
                    onTapped: page.openSettings()
                }
                Item { Layout.fillWidth: true }
                AccountChip {
                    objectName: "accountChip"
                }
                Item { Layout.fillWidth: true }
                ThemeToggleButton {
                    objectName: "themeButton"
                    isDark: Theme.isDark
                    onToggle: page.toggleTheme()
                }
                PlusIcon {
                    objectName: "plusButton"
                    Layout.leftMargin: 14
                    onTapped: page._openCreation()
                }
            }

            SearchBar {
                objectName: "searchBar"
                x: 16
                width: parent.width - 32
                fillColor: Theme.searchField
                hintColor: Theme.communityHint
                textColor: page._main
                readOnly: true
                autofocus: false
                glowWhenFocused: false
                pageShown: page.shown
                onTapped: page._openSearch()
            }

            Item { width: 1; height: 8 }

            ThoughtsManager {
                width: parent.width
                services: page.services
                profileId: page._profileId
                profile: page.account
            }

            MiniChatStrip {
                visible: pageState.hasMiniChats
                width: parent.width
            }

            FilterRow {
                width: parent.width
            }

            SectionSearch {
                width: parent.width
            }

            Loader {
                id: body
                objectName: "pageBody"
                width: parent.width
                readonly property real restHeight: Math.max(240, scroller.height - body.y)
                sourceComponent: {
                    if (pageState.loading)
                        return skeletonBody;
                    if (pageState.filter === "games")
                        return gamesBody;
                    if (pageState.filter === "mini")
                        return pageState.hasMiniChats ? miniChatListBody : noMiniChatsBody;
                    return pageState.communities.count > 0 ? communityListBody : emptyBody;
                }
            }
        }
    }

    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 36
        height: 36
        running: page._pulled && page.shown
        visible: page._pulled
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
    }

    // --- Bodies ---------------------------------------------------------------------------------

    Component {
        id: skeletonBody
        CommunityHomeSkeleton {
            objectName: "skeleton"
            height: body.restHeight
        }
    }

    Component {
        id: gamesBody
        GamesCatalogSection {
            services: page.services
        }
    }

    Component {
        id: noMiniChatsBody
        Item {
            height: body.restHeight
            Label {
                anchors.centerIn: parent
                text: "No mini chats yet."
                color: page._main
                opacity: 0.6
            }
        }
    }

    Component {
        id: miniChatListBody
        Column {
            bottomPadding: 16

            Label {
                x: 16
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: "Mini chat"
                font.pixelSize: 16
                font.bold: true
                color: page._main
            }

            Repeater {
                model: pageState.miniChats
                delegate: Column {
                    id: miniRow
                    required property int index
                    required property var row
                    required property string username
                    required property string avatarUrl
                    required property string preview
                    required property bool hasUnread
                    required property bool tappable
                    required property var drawerArgs
                    width: body.width

                    Rectangle {
                        visible: miniRow.index > 0
                        width: parent.width
                        height: 1
                        color: Theme.communityPressed
                    }
                    MiniChatTile {
                        width: parent.width
                        asCard: false
                        username: miniRow.username
                        avatarUrl: miniRow.avatarUrl
                        preview: miniRow.preview
                        hasUnread: miniRow.hasUnread
                        tappable: miniRow.tappable
                        onTapped: page._openMiniChat(miniRow.drawerArgs)
                        onLongPressed: page._manageMiniChat(miniRow.row)
                    }
                }
            }
        }
    }

    Component {
        id: communityListBody
        Column {
            bottomPadding: 16

            Label {
                visible: pageState.filter === "public"
                x: 16
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: "Suggested for you"
                font.pixelSize: 16
                font.bold: true
                color: page._main
            }

            Repeater {
                model: pageState.communities
                delegate: Column {
                    id: communityRow
                    required property int index
                    required property var row
                    required property string communityId
                    required property bool opensPreview
                    width: body.width

                    Rectangle {
                        visible: communityRow.index > 0
                        width: parent.width
                        height: 1
                        color: Theme.communityPressed
                    }
                    CommunityCard {
                        id: card
                        services: page.services
                        objectName: "communityCard_" + communityRow.communityId
                        width: parent.width
                        community: communityRow.row
                        opensPreview: communityRow.opensPreview
                        onMarkRead: pageState.markRead(communityRow.row)
                        onToggleSave: pageState.toggleSave(communityRow.row)
                        onLongPressed: page._manage(communityRow.row)
                        onOpen: community => page.openCommunity(community)
                        onOpenPreview: payload => page.openCommunityPreviewTab(payload)

                        Connections {
                            target: pageState
                            function onSaveAnswered(communityId, saved) {
                                if (communityId === communityRow.communityId)
                                    card.applySaved(saved);
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: emptyBody
        EmptyState {}
    }

    // --- Parts of the page ----------------------------------------------------------------------

    // The account chip: round picture (or a person icon), verified mark and a downward arrow.
    component AccountChip: Rectangle {
        id: chip

        readonly property string _picture:
            SafeImages.safeImageProvider(SafeImages.getAccountAvatar(page.account))

        implicitWidth: chipRow.implicitWidth + 16
        implicitHeight: 44
        radius: height / 2
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: page.account && page.account.username
                         ? "Switch account, signed in as @" + page.account.username
                         : "Switch account"
        Accessible.onPressAction: page.openAccountSheet()
        color: Theme.searchField

        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6

            Item {
                width: 34
                height: 34
                anchors.verticalCenter: parent.verticalCenter

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Theme.communityAvatarPlaceholder
                }
                RoundPicture {
                    objectName: "accountPicture"
                    anchors.fill: parent
                    source: chip._picture
                }
                PageIcon {
                    objectName: "accountPersonIcon"
                    visible: chip._picture === ""
                    anchors.centerIn: parent
                    name: "person"
                    color: page._main
                    size: 22
                }
            }
            PageIcon {
                objectName: "accountVerified"
                visible: page.account !== null && page.account !== undefined
                         && page.account.is_verified === true
                anchors.verticalCenter: parent.verticalCenter
                name: "verified"
                color: Theme.systemBlue
                size: 18
            }
            PageIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_down"
                color: page._main
                size: 22
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: page.openAccountSheet()
        }
    }

    // The mini-chat strip: a heading with the collapse button and, while expanded, a pager of
    // chat cards (each 68 % of the width, the first at the left edge).
    component MiniChatStrip: Column {
        objectName: "miniChatStrip"

        RowLayout {
            x: 16
            width: parent.width - 24
            height: 40

            Label {
                Layout.fillWidth: true
                text: "Mini chat"
                font.pixelSize: 16
                font.bold: true
                color: page._main
            }
            HoverIconButton {
                objectName: "miniChatToggle"
                Accessible.name: ToolTip.text
                size: 36
                ToolTip.visible: hovered
                ToolTip.text: page._miniChatsCollapsed ? "Expand mini chats" : "Collapse mini chats"
                onClicked: page._miniChatsCollapsed = !page._miniChatsCollapsed
                contentItem: Item {
                    PageIcon {
                        anchors.centerIn: parent
                        name: "chevron_up"
                        color: page._main
                        size: 24
                        rotation: page._miniChatsCollapsed ? 180 : 0
                        Behavior on rotation { NumberAnimation { duration: 180 } }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: page._miniChatsCollapsed ? 0 : 100
            visible: height > 0
            clip: true
            Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

            ListView {
                objectName: "miniChatPager"
                x: 16
                y: 4
                width: parent.width - 16
                height: 92
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                spacing: 0
                model: pageState.miniChats
                delegate: Item {
                    id: stripPage
                    required property var row
                    required property string username
                    required property string avatarUrl
                    required property string preview
                    required property bool hasUnread
                    required property bool tappable
                    required property var drawerArgs
                    width: page.width * 0.68
                    height: 92

                    MiniChatTile {
                        anchors.fill: parent
                        anchors.rightMargin: 10
                        anchors.topMargin: 5
                        anchors.bottomMargin: 5
                        asCard: true
                        username: stripPage.username
                        avatarUrl: stripPage.avatarUrl
                        preview: stripPage.preview
                        hasUnread: stripPage.hasUnread
                        tappable: stripPage.tappable
                        onTapped: page._openMiniChat(stripPage.drawerArgs)
                        onLongPressed: page._manageMiniChat(stripPage.row)
                    }
                }
            }
        }
    }

    // The six filter chips in a bouncing horizontal scroll, then the section search button.
    component FilterRow: RowLayout {
        height: 52
        spacing: 4

        ListView {
            objectName: "filterChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 16
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.OvershootBounds
            spacing: 8
            clip: true
            model: page._chips
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool selected: pageState.filter === modelData.key
                readonly property color ink: selected ? (Theme.textInverse)
                                                      : page._main
                objectName: "chip_" + modelData.key
                Accessible.role: Accessible.RadioButton
                activeFocusOnTab: true
                Accessible.name: modelData.label + " filter"
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: pageState.filter = chip.modelData.key
                width: chipContent.implicitWidth + 28
                height: 36
                radius: 18
                color: selected ? (Theme.communityChipSelected)
                                : (Theme.communityChip)
                Behavior on color { ColorAnimation { duration: 180 } }

                Row {
                    id: chipContent
                    anchors.centerIn: parent
                    spacing: 6

                    PageIcon {
                        visible: chip.modelData.icon !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        color: chip.ink
                        size: chip.modelData.key === "games" ? 15 : 14
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.label
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: chip.ink
                        Behavior on color { ColorAnimation { duration: 180 } }
                    }
                    NewDot {
                        objectName: "newDot_" + chip.modelData.key
                        visible: pageState.newDots[chip.modelData.key] === true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: pageState.filter = chip.modelData.key
                }
            }
        }

        HoverIconButton {
            objectName: "sectionSearchButton"
            Accessible.name: ToolTip.text
            Layout.rightMargin: 8
            ToolTip.visible: hovered
            ToolTip.text: "Search this section"
            onClicked: page._sectionSearchOpen = true
            contentItem: Item {
                PageIcon {
                    anchors.centerIn: parent
                    name: "search"
                    color: page._main
                    size: 22
                }
            }
        }
    }

    // The section search row: grows into view, focused at once; "Close" empties and hides it.
    component SectionSearch: Item {
        id: section
        objectName: "sectionSearch"
        height: page._sectionSearchOpen ? 56 : 0
        visible: height > 0
        clip: true
        Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

        RowLayout {
            x: 16
            width: parent.width - 24
            height: 56
            spacing: 8

            SearchField {
                id: sectionField
                objectName: "sectionSearchField"
                Layout.fillWidth: true
                placeholderText: "Search this section"
                Accessible.name: placeholderText
                leftPadding: 36
                color: page._main
                placeholderTextColor: Theme.communityFieldPlaceholder
                iconPath: Icons.search_media
                iconInset: 10
                iconColor: Theme.communityFieldPlaceholder
                onTextChanged: pageState.sectionQuery = text
            }
            Button {
                objectName: "sectionSearchClose"
                text: "Close"
                Accessible.name: "Close section search"
                flat: true
                palette.buttonText: page._main
                onClicked: {
                    sectionField.text = "";
                    page._sectionSearchOpen = false;
                }
            }
        }

        Connections {
            target: page
            function on_SectionSearchOpenChanged() {
                if (page._sectionSearchOpen)
                    sectionField.forceActiveFocus();
            }
        }
    }

    // No visible community: the headline, the picture carousel with its dots and the motto.
    component EmptyState: Column {
        id: empty
        objectName: "emptyState"
        topPadding: 16
        bottomPadding: 16
        spacing: 16

        // Ease-out (0, 0, 0.58, 1) of t in 0..1.
        function easeOut(t) {
            let lo = 0, hi = 1, s = t;
            for (let i = 0; i < 20; ++i) {
                s = (lo + hi) / 2;
                const x = 3 * (1 - s) * s * s * 0.58 + s * s * s;
                if (x < t)
                    lo = s;
                else
                    hi = s;
            }
            return 3 * (1 - s) * s * s + s * s * s;
        }

        Label {
            objectName: "emptyHeadline"
            width: parent.width - 32
            x: 16
            text: "Search and join Communities to get started"
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: "Oswald"
            font.pixelSize: Math.min(page._windowWidth * 0.05, 22)
            color: page._main
        }

        ListView {
            id: carousel
            objectName: "carousel"
            readonly property real pageWidth: width * 0.65
            // The fractional page under the centre; the third picture before the first layout.
            readonly property real position: pageWidth > 0
                ? (contentX - originX + preferredHighlightBegin) / pageWidth : 2
            width: parent.width
            height: page._windowHeight * 0.32
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: (width - pageWidth) / 2
            preferredHighlightEnd: (width + pageWidth) / 2
            highlightMoveDuration: 250
            currentIndex: 2
            model: page._cardAssets
            delegate: Item {
                id: picturePage
                required property int index
                required property string modelData
                readonly property real f: Math.max(0, Math.min(1,
                    1 - 0.25 * Math.abs(carousel.position - index)))
                readonly property real e: empty.easeOut(f)
                width: carousel.pageWidth
                height: carousel.height

                Image {
                    anchors.centerIn: parent
                    width: page._windowWidth * 0.72 * picturePage.e
                    height: page._windowHeight * 0.32 * picturePage.e
                    source: picturePage.modelData
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
            }
        }

        PageDots {
            objectName: "carouselDots"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            count: page._cardAssets.length
            currentIndex: carousel.currentIndex
            dotSize: 8
            currentWidth: 24
            color: page._main
            restOpacity: 0.2
            duration: 200
        }

        Label {
            width: parent.width
            text: "Create. Drop. Earn~"
            horizontalAlignment: Text.AlignHCenter
            font.family: "Oswald"
            font.pixelSize: 18
            color: page._main
        }
    }

    // The page's icon buttons: a faint disc while hovered or pressed.
    component HoverIconButton: IconButton {
        hoverTint: page._main
    }

    // Small single-colour icons of the page, drawn on a 24 x 24 grid.
    component PageIcon: PathIcon {
        id: icon
        property string name
        // This set's names that the catalogue (Icons) spells otherwise.
        readonly property var _variants: ({
            "arrow_down": "expand_more",
            "chat": "chat_community",
            "search": "search_media"
        })
        color: Theme.text
        path: Icons[icon._variants[icon.name] ?? icon.name] ?? ""
    }
}
