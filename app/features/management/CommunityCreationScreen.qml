import QtQuick
import QtQuick.Controls
import Korvantis

// The community creation wizard: for now a placeholder panel naming the owner it was opened for.
Page {
    id: screen

    objectName: "communityCreationScreen"

    // The owner's profile id; null: the session's user, else the first saved account.
    property var profileId: null

    PlaceholderPanel {
        anchors.fill: parent
        title: "Create a community"
        lines: ["You will own the community you create here."]
        canGoBack: screen.StackView.view !== null
        onBack: screen.StackView.view.pop()
    }
}
