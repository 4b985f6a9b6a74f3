import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Hides a mini chat from the home page until its next message. finished(true) removes it;
// "Cancel" answers false and dismissing the sheet answers nothing.
Drawer {
    id: sheet

    objectName: "removeMiniChatSheet"

    // The mini-chat row the sheet is about.
    property var miniChat: null

    signal finished(bool remove)

    readonly property color _main: Theme.textOnBackground

    function _finish(remove) {
        close();
        finished(remove);
    }

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: content.implicitHeight + 48
    Overlay.modal: Rectangle { color: Theme.scrimLight }

    background: Rectangle {
        color: Theme.panelBackground
        radius: 24
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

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

            Button {
                objectName: "cancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                palette.buttonText: sheet._main
                background: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.color: Theme.outlineButtonBorder
                    implicitHeight: 44
                }
                onClicked: sheet._finish(false)
            }
            Button {
                objectName: "removeButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Remove"
                palette.buttonText: Theme.textOnPrimary
                background: Rectangle {
                    radius: 12
                    color: sheet._main
                    implicitHeight: 44
                }
                onClicked: sheet._finish(true)
            }
        }
    }
}
