import QtQuick
import QtQuick.Controls
import Korvantis

// The snack bar of the sign-in and sign-up screens: one message at the bottom for four seconds.
Popup {
    id: snackBar

    x: (parent ? parent.width - width : 0) / 2
    y: (parent ? parent.height : 0) - height - Ui.h(24)
    width: Math.min(parent ? parent.width - Ui.w(32) : 0, 560)
    padding: Ui.w(14)
    closePolicy: Popup.NoAutoClose

    function show(message: string) {
        text.text = message;
        open();
        timer.restart();
    }

    background: Rectangle {
        radius: 4
        color: "#323232"
        // Read out by screen readers when it appears (a text item cannot take this role).
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text.text
    }

    contentItem: Label {
        id: text
        objectName: "snackBarText"
        color: "white"
        wrapMode: Text.Wrap
        font.pixelSize: Ui.sp(14)
    }

    Timer {
        id: timer
        interval: 4000
        onTriggered: snackBar.close()
    }
}
