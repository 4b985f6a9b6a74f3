import QtQuick
import QtQuick.Controls
import Korvantis

// The community's settings page, opened from the chat's title: for now a stand-in that names the
// values it was opened with.
Page {
    id: page

    objectName: "communitySettingsScreen"

    property string communityId
    property string communityName
    property var avatarUrl: null
    property var communitySlug: null
    property var profileId: null

    PlaceholderPanel {
        anchors.fill: parent
        title: "Community settings"
        lines: ["The settings of " + page.communityName + " will be managed here."]
        canGoBack: page.StackView.view !== null
        onBack: page.StackView.view.pop()
    }

    property ServicesContextHolder services
    Accessible.name: "Community settings"
    CommunityMembersSection {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        services: page.services
        communityId: page.communityId
        profileId: page.profileId ?? ""
        onLeftCommunity: page.StackView.view.pop(null)
    }
}
