import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The preview-and-join page of one community: for now its name, description and member count
// on a placeholder panel, and the "Open Community" button.
// Opened as a shell tab it has no top bar and hands "Open Community" to openCommunity();
// pushed as a page it has a back arrow and replaces itself with the community's chat.
Page {
    id: screen

    objectName: "communityPreviewScreen"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string communityId
    property string communityName
    property var avatarUrl: null
    property var communitySlug: null
    property string description
    property int memberCount: 0
    property bool isPublic: true
    property var cardAsset: null
    property var profileId: null
    // Set by the shell's preview tab: "Open Community" goes to openCommunity().
    property bool opensCommunityInShell: false

    // The community as a row: id, name, avatar_url, slug, description, member_count,
    // is_public, card_asset.
    signal openCommunity(var community)

    function _openCommunity() {
        const row = {
            id: screen.communityId,
            name: screen.communityName,
            avatar_url: screen.avatarUrl,
            slug: screen.communitySlug,
            description: screen.description,
            member_count: screen.memberCount,
            is_public: screen.isPublic,
            card_asset: screen.cardAsset
        };
        if (screen.opensCommunityInShell) {
            screen.openCommunity(row);
            return;
        }
        const view = screen.StackView.view;
        if (view)
            view.replace(screen, Qt.resolvedUrl("../chat/CommunityMessagesScreen.qml"), {
                services: screen.services,
                communityName: screen.communityName,
                memberCount: screen.memberCount,
                communityId: screen.communityId,
                communitySlug: screen.communitySlug,
                avatarUrl: screen.avatarUrl,
                cardAsset: screen.cardAsset,
                profileId: screen.profileId
            });
    }

    PlaceholderPanel {
        anchors.fill: parent
        title: screen.communityName
        lines: [screen.description,
            screen.memberCount + " members \u00b7 " + (screen.isPublic ? "Public" : "Private"),
            "Preview of " + (screen.communityName ? screen.communityName : "this community")]
        canGoBack: !screen.opensCommunityInShell && screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }

    Button {
        objectName: "openCommunityButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        text: "Open Community"
        onClicked: screen._openCommunity()
    }
}
