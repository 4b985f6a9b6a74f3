import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's one-line text field: a rounded `fill` with an optional `outline` that turns
// `focusOutline` while the field has the focus. Text and placeholder colours stay the stock
// ones (the window's palette) unless the field is given its own.
TextField {
    id: field

    property color fill: Theme.searchField
    property real radius: 12
    property color outline: "transparent"
    property color focusOutline: outline
    property real outlineWidth: outline.a > 0 ? 1 : 0
    property real focusOutlineWidth: focusOutline.a > 0 ? Math.max(outlineWidth, 1) : 0
    // The least height of the box (0: as tall as the text and its padding).
    property real boxHeight: 0

    background: Rectangle {
        implicitHeight: field.boxHeight
        radius: field.radius
        color: field.fill
        border.width: field.activeFocus ? field.focusOutlineWidth : field.outlineWidth
        border.color: field.activeFocus ? field.focusOutline : field.outline
    }
}
