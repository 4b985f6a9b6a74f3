import QtQuick
import QtQuick.Controls
import Korvantis

// The notifications page of a profile: for now a placeholder panel naming the profile.
Page {
    id: screen

    objectName: "inboxScreen"

    property string profileId
    property bool isDark: Theme.isDark

    PlaceholderPanel {
        anchors.fill: parent
        isDark: screen.isDark
        title: "Inbox"
        lines: ["Notifications of " + (screen.profileId.trim().length > 0 ? screen.profileId
                                                                           : "the signed-in user")]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }
}
