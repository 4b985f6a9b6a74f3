pragma Singleton
import QtQuick

// Design-size scaling against a 390 x 844 design. The root window feeds in its size.
// Widths, radii and font sizes take the smaller of the width and height factors, so a wide
// window does not blow a phone-sized layout up past its height. Heights never shrink below a
// 700 px tall window (split-screen mode).
QtObject {
    readonly property real designWidth: 390
    readonly property real designHeight: 844

    property real windowWidth: designWidth
    property real windowHeight: designHeight

    readonly property real scaleWidth: windowWidth / designWidth
    readonly property real scaleHeight: Math.max(windowHeight, 700) / designHeight
    readonly property real scaleText: Math.min(scaleWidth, scaleHeight)

    // The noun a count stands with: `one` for exactly 1, else `many` ("1 member", "2 members").
    function noun(count: real, one: string, many: string): string {
        return count === 1 ? one : many;
    }
    function counted(count: real, one: string, many: string): string {
        return count + " " + noun(count, one, many);
    }

    function w(x: real): real { return x * scaleText; }
    function h(x: real): real { return x * scaleHeight; }
    function r(x: real): real { return x * scaleText; }
    function sp(x: real): real { return x * scaleText; }

    // The factor for a view laid out in a box `width` wide (a pane of the wide home shell):
    // never more than the window's own factor.
    function scaleIn(width: real): real {
        return width > 0 ? Math.min(width / designWidth, scaleText) : scaleText;
    }

    // A design size `x` in a view laid out in a box `width` wide.
    function inPane(x: real, width: real): real { return x * scaleIn(width); }
}
