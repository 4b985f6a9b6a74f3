import QtQuick
import QtQuick.Controls
import Korvantis

// The partner creator hub: for now a placeholder panel naming the profile.
Page {
    id: screen

    objectName: "partnerDashboardScreen"

    property string profileId

    PlaceholderPanel {
        anchors.fill: parent
        title: "Creator Dashboard"
        lines: ["Your partner hub"]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }
}
