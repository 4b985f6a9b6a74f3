import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's icon button: its glyph is the contentItem the user gives; a round (or `radius`)
// body shows only with a `fill` or an `outline`. Name it with Accessible.name (or text): a
// glyph alone tells a screen reader nothing.
ToolButton {
    id: button

    property color fill: "transparent"
    // Shown under the pointer and, stronger, while pressed, when there is no fill.
    property color hoverTint: "transparent"
    property color outline: "transparent"
    property real radius: width / 2
    property real size: 40

    padding: 0
    display: AbstractButton.IconOnly
    Accessible.name: text
    // Readers of Qt 6.4 are not told that a button is disabled: its description says it.
    Accessible.description: enabled ? "" : "unavailable"

    background: Rectangle {
        implicitWidth: button.size
        implicitHeight: button.size
        radius: button.radius
        color: button.fill.a > 0 ? (button.down ? Qt.darker(button.fill, 1.15) : button.fill)
             : button.hoverTint.a > 0 && (button.down || button.hovered)
               ? Theme.withAlpha(button.hoverTint, button.down ? 0.16 : 0.08) : "transparent"
        border.width: button.outline.a > 0 ? 1 : 0
        border.color: button.outline
        opacity: button.enabled ? 1 : 0.45
    }
}
