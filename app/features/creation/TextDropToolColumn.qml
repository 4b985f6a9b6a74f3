pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The editor's drawing tools: brush, eraser and, in draw mode, undo and the brush colours.
ColumnLayout {
    id: column

    required property TextDropEditorState editorState

    spacing: 8

    EditorButton {
        objectName: "textDropBrush"
        Layout.alignment: Qt.AlignRight
        glyph: column.editorState.drawMode ? "brush" : "brush_outline"
        label: column.editorState.drawMode ? "Stop drawing" : "Draw"
        highlighted: column.editorState.drawMode && !column.editorState.eraser
        onClicked: column.editorState.toggleDrawMode()
    }

    AbstractButton {
        id: eraserButton
        objectName: "textDropEraser"
        Layout.alignment: Qt.AlignRight
        Accessible.role: Accessible.Button
        Accessible.name: "Eraser"
        checkable: false
        implicitHeight: 34
        leftPadding: 12
        rightPadding: 12
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        onClicked: column.editorState.toggleEraser()
        background: Rectangle {
            radius: 17
            color: column.editorState.eraser ? Theme.editorHighlight : Theme.editorControl
            border.width: eraserButton.activeFocus ? 2 : 0
            border.color: Theme.editorInk
        }
        contentItem: Text {
            text: "Eraser"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: column.editorState.eraser ? Theme.editorBackground : Theme.editorInk
            font.family: "Poppins"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        visible: column.editorState.drawMode
        Layout.alignment: Qt.AlignRight
        implicitWidth: 42
        implicitHeight: colours.implicitHeight + 16
        radius: 21
        color: Theme.editorControl

        ColumnLayout {
            id: colours
            anchors.centerIn: parent
            spacing: 8

            EditorButton {
                objectName: "textDropUndo"
                Layout.alignment: Qt.AlignHCenter
                side: 30
                glyph: "undo"
                label: "Undo"
                enabled: column.editorState.strokeCount > 0
                onClicked: column.editorState.undo()
            }
            Repeater {
                model: EditorPalette.brushColors
                delegate: AbstractButton {
                    id: dot
                    required property string modelData
                    required property int index
                    readonly property bool chosen: Qt.colorEqual(column.editorState.brushColor, modelData)
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 26
                    implicitHeight: 26
                    Accessible.role: Accessible.Button
                    Accessible.name: "Brush colour " + (index + 1)
                    onClicked: column.editorState.brushColor = modelData
                    background: Rectangle {
                        radius: 13
                        color: dot.modelData
                        border.width: dot.chosen ? 2.2 : 1
                        border.color: dot.chosen ? Theme.editorInk : Theme.withAlpha(Theme.editorInk, 0.3)
                    }
                }
            }
        }
    }
}
