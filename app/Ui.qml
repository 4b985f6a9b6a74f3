pragma Singleton
import QtQuick

// Design-size scaling against a 390 x 844 design. The root window feeds in its size.
// Widths and font sizes scale with the width factor; heights never shrink below a 700 px tall
// window (split-screen mode); radii take the smaller factor (minimum text adaptation).
QtObject {
    readonly property real designWidth: 390
    readonly property real designHeight: 844

    property real windowWidth: designWidth
    property real windowHeight: designHeight

    readonly property real scaleWidth: windowWidth / designWidth
    readonly property real scaleHeight: Math.max(windowHeight, 700) / designHeight
    readonly property real scaleText: Math.min(scaleWidth, scaleHeight)

    function w(x: real): real { return x * scaleWidth; }
    function h(x: real): real { return x * scaleHeight; }
    function r(x: real): real { return x * scaleText; }
    function sp(x: real): real { return x * scaleWidth; }
}
