import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's multi-line text field: InputField's box around a TextArea.
TextArea {
    id: area

    property color fill: Theme.searchField
    property real radius: 12
    property color outline: "transparent"
    property color focusOutline: outline
    property real outlineWidth: outline.a > 0 ? 1 : 0
    property real focusOutlineWidth: focusOutline.a > 0 ? Math.max(outlineWidth, 1) : 0

    background: Rectangle {
        radius: area.radius
        color: area.fill
        border.width: area.activeFocus ? area.focusOutlineWidth : area.outlineWidth
        border.color: area.activeFocus ? area.focusOutline : area.outline
    }
}
