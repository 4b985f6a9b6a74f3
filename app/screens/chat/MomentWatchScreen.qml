import QtQuick
import QtQuick.Controls
import Korvantis

// The moment viewer, opened from a drop card in the chat: for now a stand-in that names the drop
// it was opened with.
Page {
    id: page

    objectName: "momentWatchScreen"

    property string mediaUrl
    property int initialIndex: 0
    property string senderName
    property var senderAvatarUrl: null
    property var viewerProfileId: null
    // Entries: {mediaUrl, momentId, messageId, senderId, chatUserId}.
    property var entries: []

    PlaceholderPanel {
        anchors.fill: parent
        title: "Moment"
        lines: ["The moment by " + (page.senderName || "a member") + " will play here.",
            (page.entries.length > 0 ? page.entries.length + " entry, starting at "
                                       + page.initialIndex : "Media: " + page.mediaUrl),
            "Viewer: " + (page.viewerProfileId ? page.viewerProfileId : "the signed-in user")]
        canGoBack: page.StackView.view !== null
        onBack: page.StackView.view.pop()
    }
}
