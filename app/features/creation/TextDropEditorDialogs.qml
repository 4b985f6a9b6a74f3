pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The editor's font sheet, colour dialog, tool drawer, story-mode introduction and discard
// question.
Item {
    id: dialogs

    property var fontFamilies: []
    property string selectedFont
    property color selectedColor

    signal fontChosen(string family)
    signal colorChosen(color colour)
    signal discardConfirmed()
    signal addMediaRequested()
    signal pickMusicRequested()

    function pickFont() { fontSheet.open(); }
    function pickColor() { colorDialog.open(); }
    function openToolDrawer() { toolDrawer.open(); }
    function showIntro() { introDialog.open(); }
    function confirmDiscard() { discardDialog.open(); }

    component SheetRow: RowButton {
        id: row
        property string iconName
        Layout.fillWidth: true
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 12
            EditorIcon {
                visible: row.iconName !== ""
                name: row.iconName
                size: 22
                color: Theme.panelText
            }
            Text {
                Layout.fillWidth: true
                text: row.text
                color: Theme.panelText
                font: row.font
            }
        }
    }

    BottomSheet {
        id: fontSheet
        objectName: "textDropFontSheet"
        bodyHeight: fontList.implicitHeight + 16
        ColumnLayout {
            id: fontList
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            Repeater {
                model: dialogs.fontFamilies
                delegate: SheetRow {
                    required property string modelData
                    text: modelData
                    font.family: modelData
                    font.pixelSize: 18
                    highlighted: modelData === dialogs.selectedFont
                    onClicked: {
                        fontSheet.close();
                        dialogs.fontChosen(modelData);
                    }
                }
            }
        }
    }

    Dialog {
        id: colorDialog
        objectName: "textDropColorDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Pick color"
        standardButtons: Dialog.NoButton
        Flow {
            width: Math.min(7 * 44, (colorDialog.parent ? colorDialog.parent.width : 360) - 80)
            spacing: 8
            Repeater {
                model: EditorPalette.dialogColors
                delegate: AbstractButton {
                    id: swatch
                    required property string modelData
                    required property int index
                    implicitWidth: 36
                    implicitHeight: 36
                    Accessible.role: Accessible.Button
                    Accessible.name: ["White", "Black", "Red", "Yellow", "Green", "Blue", "Purple"][index]
                    onClicked: {
                        colorDialog.close();
                        dialogs.colorChosen(modelData);
                    }
                    background: Rectangle {
                        radius: 18
                        color: swatch.modelData
                        border.width: Qt.colorEqual(dialogs.selectedColor, swatch.modelData) ? 3 : 1
                        border.color: Theme.divider
                    }
                }
            }
        }
    }

    BottomSheet {
        id: toolDrawer
        objectName: "textDropToolDrawer"
        bodyHeight: drawerList.implicitHeight + 16
        ColumnLayout {
            id: drawerList
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            SheetRow {
                objectName: "textDropDrawerMedia"
                text: "Add media"
                iconName: "gif"
                onClicked: {
                    toolDrawer.close();
                    dialogs.addMediaRequested();
                }
            }
            SheetRow {
                objectName: "textDropDrawerMusic"
                text: "Pick music"
                iconName: "music"
                onClicked: {
                    toolDrawer.close();
                    dialogs.pickMusicRequested();
                }
            }
        }
    }

    Dialog {
        id: introDialog
        objectName: "textDropIntroDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, (parent ? parent.width : 360) - 40)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: "Prompt and Story mode"
        // While it is open, the editor under it is not read (its own item holds the title too).
        readonly property ReaderCover _cover: ReaderCover {
            overlay: introDialog.contentItem.parent
            active: introDialog.visible
        }
        Column {
            width: introDialog.availableWidth
            spacing: 16
            Label {
                width: parent.width
                wrapMode: Text.Wrap
                text: "This mode lets you share long stories or prompts cleanly without messy text blocks. Write a long story or prompt, give it a short label, and insert one compact button that opens it later in a full-screen reader."
            }
            Button {
                objectName: "textDropIntroGotIt"
                anchors.right: parent.right
                text: "Got it"
                Accessible.name: text
                onClicked: introDialog.accept()
            }
        }
    }

    Dialog {
        id: discardDialog
        objectName: "textDropDiscardDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, (parent ? parent.width : 360) - 40)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: "Discard this screen?"
        Column {
            width: discardDialog.availableWidth
            spacing: 16
            Label {
                width: parent.width
                wrapMode: Text.Wrap
                text: "You’ll lose your current draft if you leave now."
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "textDropDiscardCancel"
                    text: "Cancel"
                    Accessible.name: text
                    flat: true
                    onClicked: discardDialog.reject()
                }
                Button {
                    objectName: "textDropDiscardYes"
                    text: "Yes, discard"
                    Accessible.name: text
                    onClicked: discardDialog.accept()
                }
            }
        }
        onAccepted: dialogs.discardConfirmed()
    }
}
