import QtQuick
import QtQuick.Controls
import Korvantis

// The tab at the left edge that opens the inbox of the active profile.
Rectangle {
    id: handle

    property bool isDark: true
    property string profileId

    signal openInbox()

    width: 72
    height: 44
    radius: 22
    color: isDark ? "#161a21" : "white"
    border.color: isDark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.1)

    Label {
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 12
        text: "\u{1F514}"
        font.pixelSize: 16
        color: handle.isDark ? "white" : "black"
    }

    TapHandler {
        onTapped: handle.openInbox()
    }
}
