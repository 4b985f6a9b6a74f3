import QtQuick
import QtQuick.Controls
import Korvantis

// The snack bar: one message at the bottom of its parent, replacing the one shown. Without an
// action it times out (four seconds unless told otherwise); with one it stays until the action
// is used or it is dismissed. The error form adds a red accent and an error mark.
Popup {
    id: snackBar

    // Run with the action's value when the action is used.
    signal actionTriggered(string value)

    // The message shown.
    readonly property alias text: label.text
    // Whether a dismiss button closes it early.
    property bool dismissible: false
    property bool isError: false
    property string _actionLabel
    property string _actionValue

    // Its area: the pane of a wide window it was raised in (found when it shows, once the
    // page that declares it sits in its pane), else the whole of its parent.
    property Item _pane: null
    readonly property rect _area: {
        if (!parent)
            return Qt.rect(0, 0, 0, 0);
        if (!_pane)
            return Qt.rect(0, 0, parent.width, parent.height);
        return _pane.mapToItem(parent, 0, 0, _pane.width, _pane.height);
    }
    // Room kept free at the bottom of its area: a page's action row stays usable while it shows.
    property real bottomRoom: 0
    // A pane with a bar along its foot (footHeight) keeps that bar in sight too.
    readonly property real _paneFoot: _pane ? (_pane.footHeight ?? 0) : 0
    x: _area.x + (_area.width - width) / 2
    y: _area.y + _area.height - Math.max(bottomRoom, _paneFoot) - height - Ui.h(24)
    width: Math.min(_area.width - Ui.w(32), 560)
    padding: Ui.w(14)
    closePolicy: Popup.NoAutoClose

    // show(message) times out after four seconds; an action label keeps it up until used.
    function show(message: string, actionLabel, actionValue, durationMs) {
        isError = false;
        _present(message, actionLabel ?? "", actionValue ?? "", durationMs ?? 4000);
    }

    function showError(message: string, durationMs: int) {
        isError = true;
        _present(message, "", "", durationMs);
    }

    function _present(message: string, actionLabel: string, actionValue: string, durationMs: int) {
        label.text = message;
        _pane = LayoutMetrics.paneOf(snackBar);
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
        color: Theme.snackBackground
        // Read out by screen readers when it appears (a text item cannot take this role).
        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text
        border.width: snackBar.isError ? 1 : 0
        border.color: Theme.alert
    }

    contentItem: Row {
        spacing: 8

        Rectangle {
            id: errorMark
            objectName: "snackBarError"
            visible: snackBar.isError
            width: 22
            height: 22
            radius: 11
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.alertSoft
            Accessible.ignored: true
            Text {
                anchors.centerIn: parent
                text: "!"
                color: Theme.alert
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }

        Label {
            id: label
            objectName: "snackBarText"
            width: parent.width - (action.visible ? action.width + 8 : 0)
                   - (dismiss.visible ? dismiss.width + 8 : 0)
                   - (errorMark.visible ? errorMark.width + 8 : 0)
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.snackText
            wrapMode: Text.Wrap
            font.pixelSize: Ui.sp(14)
        }
        Button {
            id: action
            objectName: "snackBarAction"
            visible: snackBar._actionLabel.length > 0
            flat: true
            text: snackBar._actionLabel
            Accessible.name: snackBar._actionLabel
            palette.buttonText: Theme.snackAction
            onClicked: {
                snackBar.close();
                snackBar.actionTriggered(snackBar._actionValue);
            }
        }
        Button {
            id: dismiss
            objectName: "snackBarDismiss"
            visible: snackBar.dismissible
            flat: true
            text: "✕"
            Accessible.name: qsTr("Dismiss")
            palette.buttonText: Theme.snackText
            onClicked: snackBar.close()
        }
    }

    Timer {
        id: timer
        onTriggered: snackBar.close()
    }
}
