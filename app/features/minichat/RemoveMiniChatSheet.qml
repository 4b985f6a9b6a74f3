import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Hides a mini chat from the home page until its next message. finished(true) removes it;
// "Cancel" answers false and dismissing the sheet answers nothing.
EdgeDrawer {
    id: sheet

    objectName: "removeMiniChatSheet"

    // The mini-chat row the sheet is about.
    property var miniChat: null

    signal finished(bool remove)

    readonly property color _main: Theme.text

    function _finish(remove) {
        close();
        finished(remove);
    }

    width: parent ? parent.width : 0
    height: content.implicitHeight + 48
    fill: Theme.panelBackground
    Overlay.modal: Rectangle { color: Theme.scrimLight }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: "Remove mini chat?"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            font.bold: true
            color: sheet._main
        }
        Label {
            Layout.fillWidth: true
            text: "It will stay hidden until a new message is sent or received."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: sheet._main
            opacity: 0.7
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12

            FilledButton {
                objectName: "cancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                fill: "transparent"
                outline: Theme.outlineButtonBorder
                ink: sheet._main
                radius: 12
                fontWeight: Font.Normal
                fontSize: 16
                onClicked: sheet._finish(false)
            }
            FilledButton {
                objectName: "removeButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Remove"
                fill: sheet._main
                ink: Theme.textInverse
                radius: 12
                fontWeight: Font.Normal
                fontSize: 16
                onClicked: sheet._finish(true)
            }
        }
    }
}
