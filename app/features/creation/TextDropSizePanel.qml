import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The brush size in draw mode; it sizes the eraser as well.
Rectangle {
    id: panel

    required property TextDropEditorState editorState

    implicitWidth: 164
    implicitHeight: content.implicitHeight + 16
    radius: 14
    color: Theme.scrimSoft

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 2

        ReadingText {
            text: panel.editorState.eraser ? "Eraser size" : "Boldness"
            color: Theme.inkOnDark
            font.family: "Poppins"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        RowLayout {
            Slider {
                objectName: "textDropBrushSize"
                Layout.preferredWidth: 140
                from: 0.8
                to: 24
                stepSize: (24 - 0.8) / 46
                snapMode: Slider.SnapAlways
                value: panel.editorState.brushSize
                Accessible.name: panel.editorState.eraser ? "Eraser size" : "Boldness"
                onMoved: panel.editorState.brushSize = value
            }
        }
        ReadingText {
            text: panel.editorState.brushSize.toFixed(1)
            color: Theme.onDarkTextMuted
            font.family: "Poppins"
            font.pixelSize: 11
        }
    }
}
