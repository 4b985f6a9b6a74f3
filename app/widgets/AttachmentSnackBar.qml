import QtQuick
import QtQuick.Controls
import Korvantis

// The snack bar of the attachment cards, at the bottom of the window. One with an action stays
// until it is used or dismissed; one without times out.
Popup {
    id: snackBar

    // Run with the action's value when the action is used.
    signal actionTriggered(string value)

    parent: Overlay.overlay
    x: (parent ? parent.width - width : 0) / 2
    y: (parent ? parent.height : 0) - height - 24
    width: Math.min(parent ? parent.width - 32 : 0, 560)
    padding: 14
    closePolicy: Popup.CloseOnEscape

    property string _actionLabel
    property string _actionValue

    function show(message: string, actionLabel: string, actionValue: string, durationMs: int) {
        text.text = message;
        _actionLabel = actionLabel;
        _actionValue = actionValue;
        open();
        if (actionLabel.length === 0 && durationMs > 0) {
            timer.interval = durationMs;
            timer.restart();
        } else {
            timer.stop();
        }
    }

    background: Rectangle {
        radius: 4
        color: "#323232"
        // Read out by screen readers when it appears (a text item cannot take this role).
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text.text
    }

    contentItem: Row {
        spacing: 8

        Label {
            id: text
            objectName: "attachmentSnackText"
            width: parent.width - (action.visible ? action.width + 8 : 0) - (dismiss.width + 8)
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            wrapMode: Text.Wrap
            font.pixelSize: 14
        }
        Button {
            id: action
            objectName: "attachmentSnackAction"
            visible: snackBar._actionLabel.length > 0
            flat: true
            text: snackBar._actionLabel
            Accessible.name: snackBar._actionLabel
            palette.buttonText: "#64B5F6"
            onClicked: {
                snackBar.close();
                snackBar.actionTriggered(snackBar._actionValue);
            }
        }
        Button {
            id: dismiss
            flat: true
            text: "✕"
            Accessible.name: qsTr("Dismiss")
            palette.buttonText: "white"
            onClicked: snackBar.close()
        }
    }

    Timer {
        id: timer
        onTriggered: snackBar.close()
    }
}
