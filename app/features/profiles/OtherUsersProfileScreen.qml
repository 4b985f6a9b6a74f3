import QtQuick
import QtQuick.Controls
import Korvantis

// Another user's profile: for now a placeholder panel with the name and id, and a button that
// opens the mini chat with that user when the viewer is known. With opensPreviewInShell set, a
// wide window hands a community's preview to openCommunityPreview() instead of pushing it.
Page {
    id: screen

    objectName: "otherUsersProfileScreen"

    property ServicesContextHolder services

    property string userId
    property var username: null
    property var avatarUrl: null
    property var currentProfileId: null
    property bool opensPreviewInShell: false

    // {communityId, communityName, description, memberCount, isPublic, avatarUrl}
    signal openCommunityPreview(var payload)

    PlaceholderPanel {
        anchors.fill: parent
        title: screen.username ? screen.username : "Profile"
        lines: [screen.username ? "Profile of @" + screen.username : "A member's profile"]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }

    Button {
        objectName: "messageButton"
        readonly property string _other: screen.userId.trim()
        visible: _other !== "" && !!screen.currentProfileId && screen.currentProfileId !== _other
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        text: "Message"
        Accessible.name: "Message " + (screen.username ? screen.username : "this user")
        onClicked: Routes.openMiniChat(screen, screen.services, {
            profileId: screen.currentProfileId,
            avatarUrl: screen.avatarUrl ? String(screen.avatarUrl) : "",
            otherUserId: _other,
            username: screen.username ? String(screen.username) : ""
        })
    }
}
