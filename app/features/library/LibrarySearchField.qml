import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The rounded, filled search field of the meme and music tabs; every edit emits edited(text).
Rectangle {
    id: field

    property alias text: input.text
    property string hint
    property color textColor: Theme.librarySheetText
    property color mutedColor: Theme.libraryMuted

    signal edited(string text)

    implicitHeight: Ui.h(44)
    radius: Ui.r(12)
    color: Theme.withAlpha(mutedColor, 0.12)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.r(12)
        anchors.rightMargin: Ui.r(12)
        spacing: Ui.r(8)

        MediaIcon {
            name: "search"
            color: field.mutedColor
            size: Ui.r(20)
        }
        TextField {
            id: input

            objectName: "librarySearchInput"
            Layout.fillWidth: true
            placeholderText: field.hint
            Accessible.name: field.hint
            placeholderTextColor: field.mutedColor
            color: field.textColor
            background: null
            font.pixelSize: Ui.r(14)
            onTextChanged: field.edited(text)
        }
    }
}
