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

    property string communityName: "Community"
    property int memberCount: 1
    property string communityId
    property var communitySlug: null
    property var avatarUrl: null
    property var cardAsset: null
    // The viewer's profile id; null: the backend session's user.
    property var profileId: null

    readonly property bool isLight: !Theme.isDark
    readonly property color baseColor: isLight ? "#f8f8f8" : "#0c0f14"
    readonly property var _permission: chat.permission
    readonly property var _timeline: chat.timeline
    readonly property bool _hasLeft: _permission !== null && _permission.hasLeftCommunity
    readonly property bool _showList: !_hasLeft && _permission !== null && _permission.checked
                                      && _timeline !== null && !_timeline.loading

    // Pushes a page on the stack that shows this screen, else on the screen's own.
    function openPage(url, properties) {
        const view = screen.StackView.view;
        if (view)
            return view.push(url, properties);
        return localPages.push(url, properties);
    }

    CommunityMessagesScreenState {
        id: chat
        communityName: screen.communityName
        memberCount: screen.memberCount
        communityId: screen.communityId
        communitySlug: screen.communitySlug
        avatarUrl: screen.avatarUrl
        cardAsset: screen.cardAsset
        profileId: screen.profileId
        onSnackRequested: (text, isError) => snackBar.show(text, isError)
    }

    background: Rectangle { color: screen.baseColor }

    header: ChatAppBar {
        chat: chat
        isLight: screen.isLight
        baseColor: screen.baseColor
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
        onOpenSettings: screen.openPage(Qt.resolvedUrl("chat/CommunitySettingsScreen.qml"), {
            communityId: screen.communityId,
            communityName: screen.communityName,
            avatarUrl: screen.avatarUrl,
            communitySlug: screen.communitySlug,
            profileId: chat.me !== "" ? chat.me : null
        })
        onOpenSaved: screen.openPage(Qt.resolvedUrl("chat/SavedCommunityResourcesScreen.qml"), {})
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LeftCommunityGate {
                anchors.fill: parent
                visible: screen._hasLeft
                isLight: screen.isLight
            }
            ChatSkeleton {
                anchors.fill: parent
                visible: !screen._hasLeft && !screen._showList
                isLight: screen.isLight
            }
            MessageList {
                id: messageList
                anchors.fill: parent
                visible: screen._showList
                chat: chat
                isLight: screen.isLight
            }
        }

        TypingStrip {
            Layout.fillWidth: true
            typing: chat.typing
            isLight: screen.isLight
            pageColor: screen.baseColor
        }

        ComposerFace {
            Layout.fillWidth: true
            permission: screen._permission
            composer: chat.composer
            isLight: screen.isLight
            onSend: chat.sendMessage()
            onSnackRequested: text => snackBar.show(text, false)
            onFlowRequested: key => flows.open(key)
        }
    }

    ChatFlows {
        id: flows
        chat: chat
        communityId: screen.communityId
    }

    DropEntry {
        anchors.fill: parent
        chat: chat
        isLight: screen.isLight
        canSendDrops: screen._showList && screen._permission.canSendDrops
        listScrolling: messageList.scrolling
        openPage: (url, properties) => screen.openPage(url, properties)
    }

    DropOnboardingDialog {
        onboarding: chat.dropOnboarding
        isLight: screen.isLight
    }

    ChatSnackBar {
        id: snackBar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        width: Math.min(parent.width - 28, 520)
    }

    StackView {
        id: localPages
        objectName: "chatPages"
        anchors.fill: parent
        visible: depth > 0
    }
}
