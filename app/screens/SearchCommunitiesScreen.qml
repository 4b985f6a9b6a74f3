import QtQuick
import QtQuick.Controls
import Korvantis

// Community and account search (the home page's search part fills it in).
Page {
    id: screen

    objectName: "searchCommunitiesScreen"

    property bool isDark: Theme.isDark
    property color searchFieldColor: isDark ? "#161a21" : "#ebebeb"
    property color hintColor: isDark ? "#505050" : "#b0b0b0"
    property color textColor: isDark ? "white" : "black"
    property var profileId: null

    signal openUserProfile(string userId, var username, var avatarUrl)
    signal openCommunityPreview(var payload)

    PlaceholderPanel {
        anchors.fill: parent
        isDark: screen.isDark
        title: "Search"
        lines: ["Communities and accounts"]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }
}
