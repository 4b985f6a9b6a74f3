import QtQuick
import QtQuick.Controls
import Korvantis

// The kit's flat button: a label alone, no body; pressed it dims.
Button {
    id: button

    property color ink: Theme.accent
    property real fontSize: 15
    property int fontWeight: Font.DemiBold
    property int alignment: Text.AlignHCenter

    flat: true
    padding: 8
    Accessible.name: text
    // Readers of Qt 6.4 are not told that a button is disabled: its description says it.
    Accessible.description: enabled ? "" : "unavailable"

    background: Item {
        implicitWidth: 44
        implicitHeight: 40
    }
    contentItem: Text {
        text: button.text
        color: button.ink
        font.family: Theme.fontFamily
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        horizontalAlignment: button.alignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: !button.enabled ? 0.45 : (button.down ? 0.6 : 1)
    }
}
