import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The conversation of one community for one viewer: the app bar, the timeline (or the skeleton,
// or the view for a person who left) and the composer's face. Pages it opens are pushed on the
// stack that shows it, or, shown as a tab, on a stack of its own.
Page {
    id: screen

    objectName: "communityMessagesScreen"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    Accessible.name: "Chat of " + communityName

    property string communityName: "Community"
    property int memberCount: 1
    property string communityId
    property var communitySlug: null
    property var avatarUrl: null
    property var cardAsset: null
    // The viewer's profile id; null: the backend session's user.
    property var profileId: null
    // Whether the chat is on screen; a tab's host says so (a tab kept while the window is
    // narrow is not), a pushed page is while it lives.
    property bool shown: true

    readonly property color baseColor: Theme.pageBackground
    readonly property var _permission: chat.permission
    readonly property var _timeline: chat.timeline
    readonly property bool _hasLeft: _permission !== null && _permission.hasLeftCommunity
    readonly property bool _showList: !_hasLeft && _permission !== null && _permission.checked
                                      && _timeline !== null && !_timeline.loading

    Component.onDestruction: MemoryReclaimer.pageClosed()

    // A tap on a message's picture or clip opens the viewer over the chat on that page; any
    // other media is a document, opened outside the program (a local file only while it is the
    // user's own copy still being sent). `urls` are the message's loadable locators as the
    // bubble gives them.
    function openMediaViewer(row, urls, index) {
        const url = urls[index] || "";
        if (url !== "" && !mediaActions.opensInViewer(row, url)) {
            mediaActions.openMessageDocument(row, url, chat.me);
            return;
        }
        if (urls.length === 0)
            return;
        const pins = chat.pins !== undefined ? chat.pins : null;
        const role = _permission !== null ? _permission.myRole : "";
        const viewer = mediaOverlay.createObject(screen, {
            parent: screen.Overlay.overlay,
            source: Qt.resolvedUrl("../attachments/ChatMediaViewerScreen.qml"),
            pageProperties: {
                urls: urls,
                initialIndex: Math.max(0, index),
                title: "",
                // The viewer stays open: the composer takes the focus once it is dismissed, so
                // that the viewer keeps the keys meanwhile.
                replyCallback: _ => {
                    chat.composer.setReplyingTo(row);
                    viewer.dismissed.connect(composerFace.focusField);
                },
                saveCallback: pageUrl => mediaActions.save(pageUrl),
                // The forward page opens over the viewer, which is still there once it closes.
                forwardCallback: _ => screen.openForwardOver(chat.actions.forwardPayload(row)),
                pins: pins !== null && mediaActions.pinAllowed(row, chat.me, role) ? pins : null,
                pinMessageId: String(row.id || ""),
                mediaActions: mediaActions
            }
        });
        viewer.open();
    }

    function replyTo(row) {
        chat.composer.setReplyingTo(row);
        composerFace.focusField();
    }
    // The forward page as an overlay of its own, above a page shown over the chat.
    function openForwardOver(payload) {
        if (payload.messageText === undefined)
            return;
        const forward = mediaOverlay.createObject(screen, {
            parent: screen.Overlay.overlay,
            source: Qt.resolvedUrl("../../forward/MessageForwardScreen.qml"),
            pageProperties: { services: screen.services, payload: payload }
        });
        forward.open();
    }
    function openForward(payload) {
        if (payload.messageText === undefined)
            return;
        screen.openPage(Qt.resolvedUrl("../../forward/MessageForwardScreen.qml"),
                        { services: screen.services, payload: payload });
    }

    // This account left the community from its settings; `message` is for where it lands.
    signal communityLeft(string message)
    // This account was removed: the chat has ended. In a tab the tab closes; pushed, the chat
    // and what it opened leave, and the page underneath shows `message`.
    signal communityClosed(string message)

    function _closeRemoved(message: string) {
        screen.communityClosed(message);
        const view = screen.StackView.view;
        const index = screen.StackView.index;
        if (!view || index < 1)
            return;
        view.pop(view.get(index - 1));
        Routes.tellTop(view, message);
    }

    // Pushes a page on the stack that shows this screen, else on the screen's own.
    function openPage(url, properties) {
        const view = screen.StackView.view;
        if (view)
            return view.push(url, properties);
        if (localPages.depth === 0)
            localPages._keys.remember();
        return localPages.push(url, properties);
    }

    CommunityMessagesScreenState {
        id: chat
        services: screen.services
        communityName: screen.communityName
        memberCount: screen.memberCount
        communityId: screen.communityId
        communitySlug: screen.communitySlug
        avatarUrl: screen.avatarUrl
        cardAsset: screen.cardAsset
        profileId: screen.profileId
        shown: screen.shown
        onSnackRequested: (text, isError, durationMs) => snackBar.showStatus(text, isError,
                                                                             durationMs)
        onCommunityClosed: message => screen._closeRemoved(message)
    }

    background: Rectangle { color: screen.baseColor }

    header: ChatAppBar {
        chat: chat
        baseColor: screen.baseColor
        // Under a page of the chat's own it takes no input (pointer handlers would see presses
        // on the page) and is not reported as showing.
        visible: !screen._covered
        canGoBack: screen.StackView.view !== null
        onBack: Routes.back(screen.StackView.view)
        onOpenSettings: screen.openSettings("")
        onOpenSaved: screen.openPage(Qt.resolvedUrl("../../management/SavedCommunityResourcesScreen.qml"),
                                     { services: screen.services, profileId: chat.me })
        onOpenPins: pinnedDrawer.show()
        onForwardSelection: screen.openForward(chat.actions.bulkForward())
        onDeleteSelection: bulkDeleteSheet.openForSelection()
    }

    // The chat under a page opened over it (a profile from a mention, in a wide window's tab)
    // is hidden once that page is in: a tap the page lets pass (a tap handler only watches)
    // reaches nothing beneath, and screen readers do not report the chat as showing.
    readonly property bool _covered: localPages.depth > 0 && !localPages.busy
    // The settings page this chat opened, while it lives.
    property Item _settingsPage: null

    // The community's settings page; `editing` ("name", "photo" or "") is the editor it starts in.
    function openSettings(editing) {
        // One settings page per chat.
        if (screen._settingsPage)
            return;
        const settingsPage = screen.openPage(Qt.resolvedUrl("../../management/CommunitySettingsScreen.qml"), {
            services: screen.services,
            communityId: screen.communityId,
            communityName: screen.communityName,
            avatarUrl: screen.avatarUrl,
            communitySlug: screen.communitySlug,
            profileId: chat.me !== "" ? chat.me : null,
            editing: editing
        });
        // A renamed community shows its new name here too.
        screen._settingsPage = settingsPage;
        if (settingsPage) {
            settingsPage.communityRenamed.connect(name => screen.communityName = name);
            settingsPage.communityLeft.connect(message => screen.communityLeft(message));
        }
    }
    // Work open over the chat (a page of its own, the drop editor's draft) that a rebuild of the
    // chat would throw away.
    readonly property bool holdsOpenWork: localPages.depth > 0 || dropEntry.editorOpen

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !screen._covered
        // Under the editor's sheet the chat takes no input: pointer handlers here would see the
        // editor's presses too (a stroke would start a swipe to reply, a tap open a card).
        enabled: !dropEntry.editorOpen

        PinnedCarousel {
            id: pinnedCarousel
            Layout.fillWidth: true
            visible: screen._showList && pinnedCarousel._count > 0
            pins: chat.pins
            onJumpRequested: id => screen.jumpToPinned(id)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LeftCommunityGate {
                anchors.fill: parent
                visible: screen._hasLeft
            }
            ChatSkeleton {
                anchors.fill: parent
                visible: !screen._hasLeft && !screen._showList
            }
            MessageList {
                id: messageList
                services: screen.services
                anchors.fill: parent
                // The drop tab rests on the right edge: messages end left of it.
                anchors.rightMargin: dropEntry.tabVisible ? dropEntry.tabInset : 0
                visible: screen._showList
                chat: chat
                onThreadRequested: (row) => screen.openThread(row)
                onMediaRequested: (row, urls, index) => screen.openMediaViewer(row, urls, index)
                onActionsRequested: row => screen.openActions(row)
                onReplyRequested: row => screen.replyTo(row)
                onSelectionToggled: id => chat.actions.toggleSelection(id)
                onJumpRequested: id => chat.actions.jumpTo(id)
                onLinksRequested: links => linksDrawer.openFor(links)
                // After the viewer has closed, so that the field keeps the focus it takes.
                onEditRequested: row => Qt.callLater(() => chat.composer.editStoredText(row))
                onSnackRequested: (text, isError, durationMs) => snackBar.showStatus(text,
                                                                                     isError,
                                                                                     durationMs)
                onPageRequested: (page, properties) => screen.openPage(page, properties)
                onCommunityEditRequested: part => screen.openSettings(part)
            }
        }

        TypingStrip {
            Layout.fillWidth: true
            typing: chat.typing
            pageColor: screen.baseColor
        }

        ComposerFace {
            id: composerFace
            Layout.fillWidth: true
            permission: screen._permission
            composer: chat.composer
            attachments: attachmentFlows
            onSend: chat.sendMessage()
            onSnackRequested: (text, durationMs) => snackBar.showStatus(text, false, durationMs)
            onFlowRequested: key => flows.open(key)
            onReplyJumpRequested: messageId => chat.actions.jumpTo(messageId)
        }
    }

    ChatFlows {
        id: flows
        services: screen.services
        chat: chat
        communityId: screen.communityId
    }

    DropEntry {
        id: dropEntry
        anchors.fill: parent
        visible: !screen._covered
        chat: chat
        canSendDrops: screen._showList && screen._permission.canSendDrops
        composerTop: composerFace.y
        listScrolling: messageList.scrolling
        openPage: (url, properties) => screen.openPage(url, properties)
    }

    DropOnboardingDialog {
        onboarding: chat.dropOnboarding
    }

    SnackBar {
        id: snackBar
        statusMark: true
        timeout: 3000
        bottomGap: 18
    }

    ChatMediaActions {
        id: mediaActions
        services: screen.services
        onSnackRequested: (text, isError) => snackBar.showStatus(text, isError)
    }
    Component {
        id: mediaOverlay
        ChatOverlay {}
    }
    // The thread, report and actions sheets are made the first time they open (few chats open
    // them, and together they weigh more than the rest of the screen) and go with the screen.
    property ThreadDrawer _threadDrawer: null
    property ReportSheet _reportSheet: null
    property MessageActionsSheet _actionsSheet: null
    function openThread(row) {
        if (_threadDrawer === null)
            _threadDrawer = threadDrawerComponent.createObject(screen, { services: screen.services,
                                                                         chat: chat });
        return _threadDrawer.openFor(row);
    }
    function openReport(row) {
        if (_reportSheet === null)
            _reportSheet = reportSheetComponent.createObject(screen, { services: screen.services,
                                                                       chat: chat });
        return _reportSheet.openFor(row);
    }
    function openActions(row) {
        if (_actionsSheet === null)
            _actionsSheet = actionsSheetComponent.createObject(screen, { chat: chat });
        return _actionsSheet.openFor(row);
    }
    Component {
        id: threadDrawerComponent
        ThreadDrawer {}
    }
    Component {
        id: reportSheetComponent
        ReportSheet {
            onSnackRequested: (text, isError) => snackBar.showStatus(text, isError)
        }
    }
    Component {
        id: actionsSheetComponent
        MessageActionsSheet {
            onReplyRequested: row => screen.replyTo(row)
            onMentionRequested: row => chat.composer.mentionUser(row)
            onForwardRequested: payload => screen.openForward(payload)
            onInfoRequested: row => infoDrawer.openFor(row)
            onMediaRequested: row => screen.openMediaViewer(
                row, BubbleRules.mediaUrls(row, String(row.media_url || row.file_url || "")), 0)
            onReactRequested: (messageId, emoji) => chat.reactions.toggle(messageId, emoji)
            onReactPickerRequested: messageId => chat.reactions.showPicker(messageId)
            onPinRequested: messageId => chat.pins.toggle(messageId)
            onReportRequested: row => screen.openReport(row)
        }
    }

    // Reactions and pins: their sheets live as long as the screen, so that a bubble scrolled
    // away or the closed actions sheet takes none of them along. They sit at the foot of the
    // chat, in its pane of a wide window, not of the whole window.
    ReactionPicker { parent: screen; store: chat.reactions }
    ReactionDetailsSheet { parent: screen; store: chat.reactions; senders: chat.senders }
    PinnedDrawer {
        id: pinnedDrawer
        parent: screen
        pins: chat.pins
        senders: chat.senders
        onJumpRequested: id => screen.jumpToPinned(id)
        onSnackRequested: text => snackBar.showStatus(text, false)
    }
    function jumpToPinned(messageId) {
        chat.actions.jumpTo(messageId);
    }
    MessageInfoDrawer { id: infoDrawer; chat: chat }
    MessageLinksDrawer { id: linksDrawer; chat: chat }
    BulkDeleteSheet { id: bulkDeleteSheet; chat: chat }
    AttachmentFlows {
        id: attachmentFlows
        services: screen.services
        chat: chat
        communityName: screen.communityName
    }

    // Over the whole screen, its app bar included: a tap on the bar under a page (a second
    // settings page over the first) is not possible.
    StackView {
        id: localPages
        objectName: "chatPages"
        parent: screen
        z: 2
        anchors.fill: parent
        visible: depth > 0
        // What opened a page has the keys again when the last page closes.
        readonly property KeysWhileShown _keys: KeysWhileShown { holder: localPages }
    }
}
