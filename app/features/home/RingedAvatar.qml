import QtQuick
import Korvantis

// A round picture inside the dashed ring. An empty reference shows the fallback icon; a
// reference that gives no picture leaves the circle plain.
Item {
    id: avatar

    property var source
    // "groups" or "person".
    property string fallbackIcon: "person"
    property color ringColor: Theme.textOnBackground

    readonly property bool _hasReference: avatar.source !== undefined && avatar.source !== null
        && String(avatar.source) !== ""
    readonly property string _picture: avatar._hasReference ? SafeImages.safeImageProvider(avatar.source) : ""

    width: 60
    height: 60

    DashedCircle {
        anchors.fill: parent
        color: avatar.ringColor
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        anchors.margins: 5
        radius: width / 2
        color: Theme.homeRingedAvatarDisc
    }

    RoundPicture {
        objectName: "avatarPicture"
        anchors.fill: disc
        source: avatar._picture
    }

    PathIcon {
        objectName: "avatarGroupsIcon"
        visible: !avatar._hasReference && avatar.fallbackIcon === "groups"
        anchors.centerIn: disc
        size: 26
        color: avatar.ringColor
        path: "M12 12.75c1.63 0 3.07.39 4.24.9 1.08.48 1.76 1.56 1.76 2.73V18H6v-1.61c0-1.18.68-2.26 1.76-2.73 1.17-.52 2.61-.91 4.24-.91zM4 13c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm1.13 1.1c-.37-.06-.74-.1-1.13-.1-.99 0-1.93.21-2.78.58C.48 14.9 0 15.62 0 16.43V18h4.5v-1.61c0-.83.23-1.61.63-2.29zM20 13c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm4 3.43c0-.81-.48-1.53-1.22-1.85-.85-.37-1.79-.58-2.78-.58-.39 0-.76.04-1.13.1.4.68.63 1.46.63 2.29V18H24v-1.57zM12 6c1.66 0 3 1.34 3 3s-1.34 3-3 3-3-1.34-3-3 1.34-3 3-3z"
    }

    LoginIcon {
        objectName: "avatarPersonIcon"
        visible: !avatar._hasReference && avatar.fallbackIcon === "person"
        anchors.centerIn: disc
        name: "person"
        size: 26
        color: avatar.ringColor
    }
}
