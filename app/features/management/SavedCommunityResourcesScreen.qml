import QtQuick
import QtQuick.Controls
import Korvantis

// The saved messages of the signed-in user, opened from the chat's bookmark: for now a stand-in.
Page {
    id: page

    objectName: "savedCommunityResourcesScreen"

    PlaceholderPanel {
        anchors.fill: parent
        title: "Saved messages"
        lines: ["The messages you save in your communities will be listed here, newest first."]
        canGoBack: page.StackView.view !== null
        onBack: page.StackView.view.pop()
    }
}
