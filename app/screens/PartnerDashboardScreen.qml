import QtQuick
import QtQuick.Controls
import Korvantis

// The partner creator hub: for now a placeholder panel naming the profile.
Page {
    id: screen

    objectName: "partnerDashboardScreen"

    property string profileId
    property bool isDark: Theme.isDark

    PlaceholderPanel {
        anchors.fill: parent
        isDark: screen.isDark
        title: "Creator Dashboard"
        lines: ["Partner hub of " + (screen.profileId.trim().length > 0 ? screen.profileId
                                                                         : "the signed-in user")]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }
}
