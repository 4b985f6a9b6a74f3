import QtQuick
import QtQuick.Controls
import Korvantis

// The reply bar of text and link drops: a field of one to four lines and the send button.
Rectangle {
    id: root

    property bool open: false

    signal sendRequested(string text)

    function focusField() {
        Qt.callLater(() => field.forceActiveFocus());
    }

    onOpenChanged: {
        if (!open) {
            field.text = "";
            field.focus = false;
        }
    }

    implicitHeight: Math.max(field.implicitHeight, 42) + 16
    radius: 24
    color: Theme.scrimHeavy
    border.color: Theme.onDarkHover

    TextArea {
        id: field
        objectName: "momentReplyField"
        anchors.left: parent.left
        anchors.right: send.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        placeholderText: "Reply to this drop..."
        placeholderTextColor: Theme.onDarkIconMuted
        color: Theme.inkOnDark
        font.family: "Poppins"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        wrapMode: TextEdit.Wrap
        background: null
        Accessible.name: "Reply to this drop"
        Keys.onReturnPressed: (event) => {
            if (event.modifiers & Qt.ShiftModifier) {
                event.accepted = false;
                return;
            }
            root.sendRequested(text);
        }
    }

    IconButton {
        id: send
        objectName: "momentReplySend"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 42
        height: 42
        Accessible.name: "Send"
        padding: 6
        fill: Theme.fileAccent
        contentItem: MomentIcon { name: "send"; size: 20 }
        onClicked: root.sendRequested(field.text)
    }
}
