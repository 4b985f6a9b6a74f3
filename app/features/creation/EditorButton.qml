import QtQuick
import QtQuick.Controls
import Korvantis

// A round icon button over the editor's canvas.
AbstractButton {
    id: button

    property string glyph
    property string label
    property bool highlighted: false
    property real side: 40

    implicitWidth: side
    implicitHeight: side
    Accessible.role: Accessible.Button
    Accessible.name: label
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        radius: button.side / 2
        color: button.highlighted ? Theme.editorHighlight : Theme.scrimSoft
        border.width: button.activeFocus ? 2 : 0
        border.color: Theme.inkOnDark
        opacity: button.enabled ? 1 : 0.5
    }
    contentItem: Item {
        EditorIcon {
            anchors.centerIn: parent
            name: button.glyph
            size: button.side * 0.55
            color: button.highlighted ? Theme.editorBackground : Theme.inkOnDark
        }
    }
}
