import QtQuick
import Korvantis

// A system event (a member joined, left, was removed ...) as a centred grey line.
Item {
    id: root

    required property string systemText
    required property string systemIcon

    readonly property var _glyphs: ({
        "warning": "\u26a0", "shield": "\u{1f6e1}", "person_remove": "\u{1f464}",
        "block": "\u26d4", "edit": "\u270e", "image": "\u{1f5bc}", "description": "\u{1f4c4}",
        "info": "\u2139"
    })

    width: ListView.view ? ListView.view.width - 36 : 360
    implicitHeight: line.implicitHeight + 12

    ReadingText {
        id: line
        objectName: "systemEventLine"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width)
        y: 6
        text: (root._glyphs[root.systemIcon] || root._glyphs["info"]) + "  " + root.systemText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 12
        color: Theme.systemEventText
    }
}
