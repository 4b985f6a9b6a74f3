import QtQuick

// A faint mark of the branding panel that turns once, 500 ms after it is created.
Item {
    id: decor

    // The LoginIcon name of the mark, e.g. "add" or "close".
    property string icon
    // Its colour.
    property color color
    // Its size in logical pixels.
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    LoginIcon {
        id: glyph
        objectName: "glyph"
        anchors.fill: parent
        size: decor.size
        name: decor.icon
        color: decor.color
    }

    RotationAnimation {
        id: turn
        target: glyph
        from: 0
        to: 360
        duration: 800
        easing.type: Easing.Linear
    }

    // Dies with the view: removed within 500 ms, it never turns.
    Timer {
        interval: 500
        running: true
        onTriggered: turn.start()
    }
}
