import QtQuick
import QtQuick.Controls
import Korvantis

// The conversation of one community for one viewer: for now a placeholder panel with the
// community's name and member count.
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

    PlaceholderPanel {
        anchors.fill: parent
        title: screen.communityName
        lines: [screen.memberCount + (screen.memberCount === 1 ? " member" : " members"),
            "Conversation of community " + (screen.communityId || "(no id)"),
            "Viewer: " + (screen.profileId ? screen.profileId : "the signed-in user")]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }
}
