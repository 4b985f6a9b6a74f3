import QtQuick
import QtQuick.Controls
import Korvantis

// One of the hub's request sheets: a title, a description and one or two fields. The button does
// nothing while the required text is blank; otherwise the sheet closes and sends.
BottomSheet {
    id: sheet

    property string requestType
    property string title
    property string description
    property string hint
    property string buttonText
    property color accent
    property string iconName
    // The airdrop sheet asks for an item title above the details.
    property bool withItemTitle: false
    property string itemHint

    // message, type, item title ("" for none)
    signal send(string message, string type, string itemTitle)

    bodyHeight: body.implicitHeight + Ui.w(40)

    onAboutToShow: {
        itemField.text = "";
        textArea.text = "";
    }
    // Typing goes to the first field at once.
    onOpened: (sheet.withItemTitle ? itemField : textArea).forceActiveFocus()

    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(20)
        spacing: Ui.w(12)

        Row {
            spacing: Ui.w(8)
            EarnIcon { name: sheet.iconName; color: sheet.accent; size: Ui.w(22) }
            Label {
                text: sheet.title
                color: Theme.text
                font.pixelSize: Ui.w(17)
                font.bold: true
            }
        }
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: sheet.description
            color: Theme.earnTextMuted
            font.pixelSize: Ui.w(13)
        }
        InputField {
            id: itemField
            objectName: "requestItemField"
            visible: sheet.withItemTitle
            width: parent.width
            placeholderText: sheet.itemHint
            Accessible.name: sheet.itemHint
            color: Theme.text
            radius: Ui.w(10)
            fill: Theme.card
        }
        InputArea {
            id: textArea
            objectName: "requestTextArea"
            width: parent.width
            height: Ui.w(96)
            wrapMode: TextEdit.Wrap
            placeholderText: sheet.hint
            Accessible.name: sheet.hint
            color: Theme.text
            radius: Ui.w(10)
            fill: Theme.card
        }
        FilledButton {
            objectName: "requestSend"
            width: parent.width
            height: Ui.w(50)
            text: sheet.buttonText
            fill: sheet.accent
            ink: Theme.inkOnDark
            radius: Ui.w(14)
            fontSize: 16
            fontWeight: Font.Bold
            onClicked: {
                const item = itemField.text.trim();
                const text = textArea.text.trim();
                if (sheet.withItemTitle ? item.length === 0 : text.length === 0)
                    return;
                sheet.close();
                sheet.send(sheet.withItemTitle && text.length === 0 ? item : text,
                           sheet.requestType, sheet.withItemTitle ? item : "");
            }
        }
    }
}
