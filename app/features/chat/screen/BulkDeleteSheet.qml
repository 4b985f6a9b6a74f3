import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The chooser of a bulk deletion: "Delete for me", and "Delete for everyone" when the user may
// delete every selected message. Dismissing it keeps the selection.
BottomSheet {
    id: sheet

    required property var chat
    property var _choice: ({})

    // Opens the chooser for the selection; nothing when nothing is selected.
    function openForSelection() {
        const choice = chat.actions !== null ? chat.actions.bulkDeleteChoice() : ({});
        if (choice.title === undefined)
            return;
        _choice = choice;
        open();
    }
    function _choose(choice) {
        close();
        chat.actions.bulkDelete(choice);
    }

    objectName: "bulkDeleteSheet"
    docked: true
    heightFactor: 1
    bodyHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 4
        Text {
            objectName: "bulkDeleteTitle"
            Layout.leftMargin: 18
            Layout.bottomMargin: 6
            text: sheet._choice.title || ""
            font.pixelSize: 17
            font.bold: true
            color: Theme.ink
        }
        PremiumListAction {
            objectName: "bulkDeleteForMe"
            Layout.fillWidth: true
            glyph: "\ud83d\udc64"
            title: "Delete for me"
            subtitle: "Only removes them from your conversation."
            danger: true
            onClicked: sheet._choose("me")
        }
        PremiumListAction {
            objectName: "bulkDeleteForEveryone"
            Layout.fillWidth: true
            visible: sheet._choice.forEveryone === true
            glyph: "\ud83d\uddd1"
            title: "Delete for everyone"
            subtitle: "This cannot be undone."
            danger: true
            onClicked: sheet._choose("everyone")
        }
        Item { implicitHeight: 14 }
    }
}
