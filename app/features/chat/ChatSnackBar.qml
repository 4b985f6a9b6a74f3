import QtQuick
import QtQuick.Layouts
import Korvantis

// The chat's floating snack bar: one text at a time, for 3 s unless told otherwise; a new text
// replaces the shown one.
Rectangle {
    id: snack

    function show(text, isError, durationMs) {
        label.text = text;
        snack.isError = isError;
        snack.visible = true;
        hideTimer.interval = durationMs > 0 ? durationMs : 3000;
        hideTimer.restart();
    }

    property bool isError: false

    visible: false
    // Read out by screen readers when it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text
    implicitHeight: content.implicitHeight + 20
    radius: 18
    color: Theme.nightSnack

    Timer {
        id: hideTimer
        onTriggered: snack.visible = false
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 12
            color: snack.isError ? Theme.alertSoft : Theme.chatSnackIconDisc
            Text {
                anchors.centerIn: parent
                text: snack.isError ? "!" : "\u2713"
                font.pixelSize: 18
                color: snack.isError ? Theme.alert : Theme.chatSnackIcon
            }
        }
        Text {
            id: label
            Layout.fillWidth: true
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.bold: true
            color: Theme.inkOnDark
        }
    }
}
