pragma ComponentBehavior: Bound

import QtQuick
import Korvantis

// A profile picture (or the name's initial) on a 94 px disc inside a ring of 5 px dashes with
// 4 px gaps, clockwise from the top; what is left of the circumference widens the last gap.
Item {
    id: avatar

    property string avatarUrl
    property string username
    property color color: Theme.text
    property real scale_: 1

    readonly property real _side: Math.min(width, height)
    readonly property int dashCount: ring.dashCount
    readonly property string initial: username.length > 0 ? username.charAt(0).toUpperCase() : "?"

    implicitWidth: 108 * scale_
    implicitHeight: 108 * scale_
    Accessible.role: Accessible.Graphic
    Accessible.name: "Profile picture of " + (username.length > 0 ? username : "this user")

    ProfileDashRing {
        id: ring
        anchors.fill: parent
        color: Theme.profileRing
    }

    Avatar {
        anchors.centerIn: parent
        size: avatar._side * 94 / 108
        source: avatar.avatarUrl
        letter: avatar.initial
        discColor: Theme.profileSurface
        inkColor: avatar.color
        letterSize: 30 * avatar.scale_
        letterFamily: "Poppins"
        letterWeight: Font.ExtraBold
    }
}
