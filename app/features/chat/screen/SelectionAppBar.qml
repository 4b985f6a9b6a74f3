import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The app bar while messages are selected: close, the count, and what to do with them.
RowLayout {
    id: bar

    required property var chat

    signal copyRequested()
    signal saveRequested()
    signal forwardRequested()
    signal deleteRequested()

    readonly property color _text: Theme.ink

    component BarButton: IconButton {
        id: barButton
        property string glyph
        property color glyphColor: Theme.inkMuted
        hoverTint: Theme.text
        implicitWidth: 44
        implicitHeight: 44
        text: glyph
        font.pixelSize: 20
        contentItem: Text {
            text: barButton.glyph
            font: barButton.font
            color: barButton.glyphColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        ToolTip.visible: hovered && ToolTip.text !== ""
        ToolTip.delay: 500
        Accessible.name: ToolTip.text
    }

    spacing: 0

    BarButton {
        objectName: "closeSelectionButton"
        glyph: "\u2715"
        glyphColor: bar._text
        ToolTip.text: "Close selection"
        onClicked: bar.chat.clearSelection()
    }
    ReadingText {
        objectName: "selectionCount"
        Layout.fillWidth: true
        text: bar.chat.selectedCount + " selected"
        elide: Text.ElideRight
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: bar._text
    }
    BarButton {
        objectName: "bulkCopyButton"
        glyph: "\u2398"
        ToolTip.text: "Copy"
        onClicked: bar.copyRequested()
    }
    BarButton {
        objectName: "bulkSaveButton"
        glyph: "\ud83d\udd16"
        font.pixelSize: 18
        ToolTip.text: "Save"
        onClicked: bar.saveRequested()
    }
    BarButton {
        objectName: "bulkForwardButton"
        glyph: "\u21b7"
        ToolTip.text: "Forward"
        onClicked: bar.forwardRequested()
    }
    BarButton {
        objectName: "bulkDeleteButton"
        glyph: "\ud83d\uddd1"
        glyphColor: Theme.softRed
        ToolTip.text: "Delete messages"
        onClicked: bar.deleteRequested()
    }
    Item { implicitWidth: 4 }
}
