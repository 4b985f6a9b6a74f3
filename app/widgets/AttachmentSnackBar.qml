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
    // The error form: a red accent with an error mark.
    property bool isError: false

    function show(message: string, actionLabel: string, actionValue: string, durationMs: int) {
        isError = false;
        _present(message, actionLabel, actionValue, durationMs);
    }

    function showError(message: string, durationMs: int) {
        isError = true;
        _present(message, "", "", durationMs);
    }

    function _present(message: string, actionLabel: string, actionValue: string, durationMs: int) {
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
        border.width: snackBar.isError ? 1 : 0
        border.color: "#FF5D73"
    }

    contentItem: Row {
        spacing: 8

        Rectangle {
            id: errorMark
            objectName: "attachmentSnackError"
            visible: snackBar.isError
            width: 22
            height: 22
            radius: 11
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 0.365, 0.451, 0.14)
            Accessible.ignored: true
            Text {
                anchors.centerIn: parent
                text: "!"
                color: "#FF5D73"
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }

        Label {
            id: text
            objectName: "attachmentSnackText"
            width: parent.width - (action.visible ? action.width + 8 : 0) - (dismiss.width + 8)
                   - (errorMark.visible ? errorMark.width + 8 : 0)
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
            objectName: "attachmentSnackDismiss"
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
