import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The stand-in body of a screen that has no content yet: it names the screen and the values it
// was opened with, so that every route of the shell can be followed.
Rectangle {
    id: panel

    property string title
    property var lines: []
    // A back arrow in the top-left corner (pushed pages).
    property bool canGoBack: false

    signal back()

    color: Theme.pageBackground

    IconButton {
        objectName: "backButton"
        // Clear at rest, a tint of the text colour when hovered or pressed.
        fill: Theme.withAlpha(Theme.text, down ? 0.16 : hovered ? 0.08 : 0)
        padding: 6
        visible: panel.canGoBack
        x: 8
        y: 8
        text: "\u2190"
        Accessible.name: "Back"
        contentItem: Text {
            text: "\u2190"
            color: Theme.text
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: panel.back()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 8

        Label {
            Layout.fillWidth: true
            text: panel.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.bold: true
            color: Theme.text
        }

        Repeater {
            model: panel.lines

            Label {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.text
                opacity: 0.6
            }
        }
    }
}
