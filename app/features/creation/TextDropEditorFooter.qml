import QtQuick
import QtQuick.Controls
import Korvantis

// The editor's footer: its actions on the left and "Next" on the right. Under 320 px the GIF and
// music actions move into a drawer behind a menu action.
Item {
    id: footer

    property bool isSaving: false
    readonly property bool narrow: width < 320

    signal addText()
    signal pickFont()
    signal pickColor()
    signal addMedia()
    signal pickMusic()
    signal openDrawer()
    signal next()

    implicitHeight: 46

    component Action: AbstractButton {
        id: action
        property string glyph
        property string label
        implicitWidth: 42
        implicitHeight: 46
        Accessible.role: Accessible.Button
        Accessible.name: label
        focusPolicy: Qt.TabFocus
        background: Item {}
        contentItem: Item {
            Rectangle {
                width: 42
                height: 42
                radius: 12
                color: Theme.withAlpha(Theme.inkOnDark, action.down ? 0.22 : 0.12)
                border.width: action.activeFocus ? 2 : 0
                border.color: Theme.inkOnDark
                EditorIcon {
                    anchors.centerIn: parent
                    name: action.glyph
                    size: 22
                    color: Theme.inkOnDark
                }
            }
        }
    }

    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Action {
            objectName: "textDropAddText"
            glyph: "text_fields"
            label: "Add text"
            onClicked: footer.addText()
        }
        Action {
            objectName: "textDropFont"
            glyph: "font"
            label: "Font"
            onClicked: footer.pickFont()
        }
        Action {
            objectName: "textDropColor"
            glyph: "palette"
            label: "Text colour"
            onClicked: footer.pickColor()
        }
        Action {
            objectName: "textDropMedia"
            visible: !footer.narrow
            glyph: "gif"
            label: "Add media"
            onClicked: footer.addMedia()
        }
        Action {
            objectName: "textDropMusic"
            visible: !footer.narrow
            glyph: "music"
            label: "Pick music"
            onClicked: footer.pickMusic()
        }
        Action {
            objectName: "textDropMenu"
            visible: footer.narrow
            glyph: "menu"
            label: "More tools"
            onClicked: footer.openDrawer()
        }
    }

    AbstractButton {
        id: nextButton
        objectName: "textDropNext"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Button
        Accessible.name: footer.isSaving ? "Saving" : "Next"
        focusPolicy: Qt.TabFocus
        implicitHeight: 42
        leftPadding: 14
        rightPadding: 12
        topPadding: 11
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        onClicked: {
            if (!footer.isSaving)
                footer.next();
        }
        background: Rectangle {
            radius: 21
            color: Theme.inkOnDark
            opacity: footer.isSaving ? 0.7 : 1
            border.width: nextButton.activeFocus ? 2 : 0
            border.color: Theme.editorHighlight
        }
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: footer.isSaving ? "Saving" : "Next"
                color: Theme.editorBackground
                font.family: "Poppins"
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            EditorIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: footer.isSaving ? "hourglass" : "forward"
                size: 18
                color: Theme.editorBackground
            }
        }
    }
}
