import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// What to do with a community on the home page: mark it Important or remove it from home.
// The sheet answers through finished(): true for "Important", "remove" for "Remove from home".
// Dismissing it without a button answers nothing.
EdgeDrawer {
    id: sheet

    objectName: "manageCommunitySheet"

    // The community row the sheet is about.
    property var community: null

    signal finished(var result)

    readonly property color _main: Theme.text
    readonly property color _outline: Theme.outlineButtonBorder

    function _finish(result) {
        close();
        finished(result);
    }

    heightFactor: 1
    bodyHeight: content.implicitHeight + 48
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
            text: "Manage community"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            font.bold: true
            color: sheet._main
        }
        Label {
            Layout.fillWidth: true
            text: "Choose how you want to handle this community on your home screen."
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
                outline: sheet._outline
                ink: sheet._main
                radius: 12
                fontSize: 16
                fontWeight: Font.Normal
                onClicked: sheet._finish(false)
            }
            FilledButton {
                objectName: "importantButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Important"
                fill: sheet._main
                ink: Theme.textInverse
                radius: 12
                fontSize: 16
                fontWeight: Font.Normal
                onClicked: sheet._finish(true)
            }
        }

        FilledButton {
            id: removeButton
            objectName: "removeButton"
            text: "Remove from home"
            Layout.fillWidth: true
            leftPadding: 8
            rightPadding: 8
            fill: "transparent"
            outline: sheet._outline
            radius: 12
            contentItem: Row {
                spacing: 8
                anchors.centerIn: parent

                // Delete (bin) icon.
                PathIcon {
                    size: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: sheet._main
                    path: "M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z"
                }
                Label {
                    text: removeButton.text
                    color: sheet._main
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: sheet._finish("remove")
        }
    }
}
