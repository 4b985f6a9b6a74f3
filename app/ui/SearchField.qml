import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Korvantis

// The kit's search field: an InputField with a magnifier at its start and, while it holds text,
// a clear button at its end. Clearing counts as an edit: textEdited follows, so that a search
// run on edits sees the empty text.
InputField {
    id: field

    property string iconPath: Icons.search
    property real iconSize: 18
    // From the box's left edge to the magnifier.
    property real iconInset: 12
    property color iconColor: placeholderTextColor
    property int iconFillRule: ShapePath.WindingFill

    leftPadding: iconInset + iconSize + 10
    rightPadding: clearButton.visible ? clearButton.width + 4 : padding

    PathIcon {
        x: field.iconInset
        anchors.verticalCenter: parent.verticalCenter
        path: field.iconPath
        size: field.iconSize
        color: field.iconColor
        fillRule: field.iconFillRule
    }

    IconButton {
        id: clearButton
        objectName: "searchFieldClear"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: field.length > 0 && !field.readOnly
        size: 32
        text: qsTr("Clear search")
        hoverTint: field.iconColor
        // The field keeps the focus: typing goes on after clearing.
        focusPolicy: Qt.NoFocus
        contentItem: PathIcon {
            path: Icons.close
            size: 18
            color: field.iconColor
        }
        onClicked: {
            field.clear();
            field.textEdited();
        }
    }
}
