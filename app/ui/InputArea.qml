import QtQuick
import QtQuick.Templates as T
import Korvantis

// The kit's multi-line text field: InputField's box around a text area whose hint wraps onto as
// many lines as it needs, as the text does, instead of being cut short.
T.TextArea {
    id: area

    property color fill: Theme.searchField
    property real radius: 12
    property color outline: "transparent"
    property color focusOutline: outline
    property real outlineWidth: outline.a > 0 ? 1 : 0
    property real focusOutlineWidth: focusOutline.a > 0 ? Math.max(outlineWidth, 1) : 0

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             hint.implicitHeight + topPadding + bottomPadding)

    padding: 6
    leftPadding: padding + 4

    color: palette.text
    placeholderTextColor: palette.placeholderText
    selectionColor: palette.highlight
    selectedTextColor: palette.highlightedText

    Text {
        id: hint
        objectName: "inputAreaHint"
        x: area.leftPadding
        y: area.topPadding
        width: area.width - (area.leftPadding + area.rightPadding)
        text: area.placeholderText
        font: area.font
        color: area.placeholderTextColor
        wrapMode: Text.Wrap
        verticalAlignment: area.verticalAlignment
        horizontalAlignment: area.horizontalAlignment
        visible: !area.length && !area.preeditText
        renderType: area.renderType
    }

    background: Rectangle {
        radius: area.radius
        color: area.fill
        border.width: area.activeFocus ? area.focusOutlineWidth : area.outlineWidth
        border.color: area.activeFocus ? area.focusOutline : area.outline
    }
}
