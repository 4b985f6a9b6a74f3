import QtQuick
import Korvantis

// A person's or community's picture on a disc. Until the picture has loaded (and when there is
// none, or it cannot be loaded) the disc shows the fallback: an icon when one is given, else the
// letter.
Item {
    id: avatar

    // The picture's address; empty for none.
    property string source
    property string letter
    // An SVG path on a 24 x 24 grid (see PathIcon); empty to show the letter.
    property string iconPath
    property real size: 44
    property real radius: size / 2
    property color discColor: Theme.sheetBorder
    property color inkColor: Theme.text
    property real letterSize: size * 0.42
    property int letterWeight: Font.Bold
    property string letterFamily: Theme.fontFamily
    property real iconSize: size * 0.5
    readonly property bool showsPicture: picture.ready

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: avatar.radius
        color: avatar.discColor
    }

    PathIcon {
        anchors.centerIn: parent
        visible: !picture.ready && avatar.iconPath !== ""
        path: avatar.iconPath
        size: avatar.iconSize
        color: avatar.inkColor
    }

    Text {
        anchors.centerIn: parent
        visible: !picture.ready && avatar.iconPath === ""
        text: avatar.letter
        // The picture's stand-in: what the avatar belongs to is said beside it.
        Accessible.ignored: true
        color: avatar.inkColor
        font.pixelSize: avatar.letterSize
        font.weight: avatar.letterWeight
        font.family: avatar.letterFamily
    }

    RoundPicture {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        source: avatar.source
    }
}
