import QtQuick
import QtQuick.Controls
import Korvantis

// The mini chat as a sheet rising from the bottom over 90 % of the window; Routes.openMiniChat
// makes one. `values`: {profileId, avatarUrl, otherUserId, username, initialChatId, closed}.
EdgeDrawer {
    id: drawer

    objectName: "miniChatDrawer"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property var values: ({})
    width: areaWidth
    height: areaHeight * 0.9
    radius: 30
    fill: Theme.drawerBackground
    Overlay.modal: Rectangle { color: Theme.scrimLight }
    onClosed: {
        if (typeof values.closed === "function")
            values.closed();
        destroy();
    }

    MiniChatScreen {
        services: drawer.services
        anchors.fill: parent
        profileId: drawer.values.profileId ?? ""
        otherUserAvatarUrl: drawer.values.avatarUrl ?? ""
        otherUserId: drawer.values.otherUserId ?? ""
        otherUsername: drawer.values.username ?? ""
        initialChatId: drawer.values.initialChatId ?? null
        onCloseRequested: drawer.close()
    }
}
