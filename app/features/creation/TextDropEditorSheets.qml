import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The sheets the editor opens for new layers. AddTextSheet answers added(result) with
// {text, font, color, bold, showLinkBg, customLinkName, storyMode, storyTitle, isLink,
// linkMetadata}; StickerSheet answers selected(url). Each is made with services, and the text
// sheet with the font families and the editor's current font and colour, then opened with open().
// Until those sheets are part of the program, a plain text sheet stands in and media are not
// offered.
Item {
    id: sheets

    property ServicesContextHolder services
    property var fontFamilies: []
    property string selectedFont
    property color selectedColor
    required property TextDropEditorState editorState

    function _component(file) {
        const component = Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous);
        return component.status === Component.Ready ? component : null;
    }

    function _addText(result) {
        editorState.addTextLayer(result, selectedFont, selectedColor);
    }

    function openText() {
        const component = _component("AddTextSheet.qml");
        if (component === null) {
            plainText.text = "";
            plainSheet.open();
            return;
        }
        const sheet = component.createObject(sheets, {
            services: sheets.services,
            fontFamilies: sheets.fontFamilies,
            initialFont: sheets.selectedFont,
            initialColor: sheets.selectedColor
        });
        sheet.added.connect(result => sheets._addText(result));
        sheet.closed.connect(() => sheet.destroy());
        sheet.open();
    }

    function openStickers() {
        const component = _component("StickerSheet.qml");
        if (component === null)
            return;
        const sheet = component.createObject(sheets, { services: sheets.services });
        sheet.selected.connect(url => sheets.editorState.addSticker(url));
        sheet.closed.connect(() => sheet.destroy());
        sheet.open();
    }

    BottomSheet {
        id: plainSheet
        objectName: "textDropPlainTextSheet"
        bodyHeight: plainColumn.implicitHeight + 24
        ColumnLayout {
            id: plainColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            spacing: 12
            TextArea {
                id: plainText
                objectName: "textDropPlainText"
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                placeholderText: "Enter text"
                Accessible.name: "Text"
                wrapMode: TextEdit.Wrap
                font.family: sheets.selectedFont
                font.pixelSize: 18
                color: Theme.panelText
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "textDropPlainCancel"
                    text: "Cancel"
                    Accessible.name: text
                    flat: true
                    onClicked: plainSheet.close()
                }
                Button {
                    objectName: "textDropPlainAdd"
                    text: "Add"
                    Accessible.name: text
                    onClicked: {
                        plainSheet.close();
                        sheets._addText({ text: plainText.text, font: sheets.selectedFont,
                                          color: sheets.selectedColor });
                    }
                }
            }
        }
    }
}
