import QtQuick
import QtQuick.Controls
import Korvantis

// The one-to-one mini chat shown in a drawer: for now a placeholder panel naming the other user.
Item {
    id: chat

    objectName: "miniChatScreen"

    // The signed-in profile (the sender).
    property string profileId
    property string otherUserAvatarUrl
    property string otherUserId
    property string otherUsername
    property var initialChatId: null

    PlaceholderPanel {
        anchors.fill: parent
        title: chat.otherUsername
        lines: ["Mini chat with " + chat.otherUserId,
            chat.initialChatId ? "Chat " + chat.initialChatId : "New chat"]
    }
}
