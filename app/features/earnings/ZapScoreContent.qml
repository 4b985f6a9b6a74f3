import QtQuick
import QtQuick.Controls
import Korvantis

// The creator earnings page, the shell pager's second page: for now a placeholder panel.
Item {
    id: page

    objectName: "zapScoreContent"

    // Free space under the content for the navigation bar.
    property real bottomPadding: 100
    property var profileId: null
    // The signed-in account's username, said instead of its id.
    property string username

    PlaceholderPanel {
        anchors.fill: parent
        anchors.bottomMargin: page.bottomPadding
        title: "Earnings"
        lines: ["Dashboard of " + (page.username ? "@" + page.username : "the signed-in user")]
    }
}
