import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour vector icon: one SVG path drawn on a 24 x 24 grid and scaled to `size`. The
// paths come from Icons; the icon sets (LoginIcon, ContentIcon, ...) pick them by name.
// Drawn as an SVG picture rather than a Shape: Qt 6.4's software renderer draws a Shape that
// lies wholly outside its clip without any clip, so an icon scrolled out of a list landed on
// the bar below it.
Item {
    id: icon

    property string path
    property color color: Theme.inkOnDark
    property real size: 24
    // Sets whose paths cut holes by direction-free overlap use the even-odd rule.
    property int fillRule: ShapePath.WindingFill

    implicitWidth: size
    implicitHeight: size

    readonly property string _svg: "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
        + "<path d='" + path + "' fill='rgb(" + Math.round(color.r * 255) + ","
        + Math.round(color.g * 255) + "," + Math.round(color.b * 255) + ")' fill-opacity='"
        + color.a + "' fill-rule='" + (fillRule === ShapePath.OddEvenFill ? "evenodd" : "nonzero")
        + "'/></svg>"

    Image {
        width: icon.size
        height: icon.size
        visible: icon.path !== ""
        source: icon.path !== "" ? "data:image/svg+xml;base64," + Qt.btoa(icon._svg) : ""
        sourceSize.width: Math.ceil(icon.size)
        sourceSize.height: Math.ceil(icon.size)
    }
}
