import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's button with a body: a filled (or, with `fill` transparent and an `outline`, an
// outlined) rounded box with a centred label. Pressed it darkens; disabled it fades.
Button {
    id: button

    property color fill: Theme.accent
    property color ink: Theme.textInverse
    property color outline: "transparent"
    property real outlineWidth: outline.a > 0 ? 1 : 0
    // A pill unless told otherwise.
    property real radius: height / 2
    property real fontSize: 15
    property int fontWeight: Font.DemiBold

    implicitHeight: 44
    leftPadding: 20
    rightPadding: 20
    Accessible.name: text
    // Readers of Qt 6.4 are not told that a button is disabled: its description says it.
    Accessible.description: enabled ? "" : "unavailable"

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: button.radius
        color: button.fill.a === 0 ? "transparent" : (button.down ? Qt.darker(button.fill, 1.15) : button.fill)
        border.width: button.outlineWidth
        border.color: button.outline
        opacity: button.enabled ? 1 : 0.45
    }
    contentItem: Text {
        text: button.text
        color: button.ink
        font.family: Theme.fontFamily
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: button.enabled ? 1 : 0.6
    }
}
