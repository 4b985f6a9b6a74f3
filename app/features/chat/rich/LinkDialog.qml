import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "Add Link to Message": a URL and an optional title. "Add Link" with a blank URL does nothing;
// otherwise the dialog waits for the send and closes once it is stored. A failed send keeps the
// values so that nothing typed is lost.
Dialog {
    id: dialog

    // The chat's sends (RichSends).
    property var sends: null
    property bool _sending: false

    function openEmpty() {
        urlField.clear();
        titleField.clear();
        _sending = false;
        open();
        urlField.forceActiveFocus();
    }

    function _add() {
        if (_sending || sends === null)
            return;
        if (urlField.text.trim() === "")
            return;
        _sending = sends.sendLink(urlField.text, titleField.text);
    }

    objectName: "linkDialog"
    title: "Add Link to Message"
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 360, 420)
    closePolicy: _sending ? Popup.NoAutoClose : Popup.CloseOnEscape

    Connections {
        target: dialog.sends
        function onLinkSent() {
            if (!dialog._sending)
                return;
            dialog._sending = false;
            dialog.close();
        }
        function onLinkFailed(error) { dialog._sending = false; }
    }

    contentItem: ColumnLayout {
        spacing: 12
        TextField {
            id: urlField
            objectName: "linkUrlField"
            Layout.fillWidth: true
            enabled: !dialog._sending
            placeholderText: "https://example.com"
            Accessible.name: "Link URL"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            Label {
                anchors.bottom: parent.top
                anchors.left: parent.left
                text: "Link URL"
                font.pixelSize: 11
                opacity: 0.7
            }
            onAccepted: dialog._add()
        }
        Item { implicitHeight: 4 }
        TextField {
            id: titleField
            objectName: "linkTitleField"
            Layout.fillWidth: true
            enabled: !dialog._sending
            placeholderText: "Title / Description (optional)"
            Accessible.name: "Title / Description (optional)"
            onAccepted: dialog._add()
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: dialog._sending
            running: visible
            implicitWidth: 24
            implicitHeight: 24
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Cancel"
            objectName: "linkCancel"
            enabled: !dialog._sending
            Accessible.name: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            text: "Add Link"
            objectName: "linkAdd"
            enabled: !dialog._sending
            Accessible.name: "Add Link"
            // Not an accept role: the dialog closes only once the link is stored.
            onClicked: dialog._add()
        }
        onRejected: dialog.close()
    }
}
