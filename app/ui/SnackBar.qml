import QtQuick
import QtQuick.Controls
import Korvantis

// The snack bar: one message at the bottom of its parent, replacing the one shown. Without an
// action it times out (after `timeout` unless told otherwise); with one it stays until the action
// is used or it is dismissed. The error form adds a red accent and an error mark. The status
// form (`statusMark`) is the chat's rounded card: every message leads with a tick or an error
// mark, in bold, at most two lines.
Popup {
    id: snackBar

    // Run with the action's value when the action is used.
    signal actionTriggered(string value)

    // The message shown.
    readonly property alias text: label.text
    // Whether a dismiss button closes it early.
    property bool dismissible: false
    property bool isError: false
    property bool statusMark: false
    // How long a message without an action stays when the caller names no duration.
    property int timeout: 4000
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
    property real bottomGap: Ui.h(24)
    // A pane with a bar along its foot keeps that bar in sight too.
    readonly property real _paneFoot: _pane ? _pane.ShellPane.footHeight : 0
    readonly property real _restY: _area.y + _area.height - Math.max(bottomRoom, _paneFoot)
                                   - height - bottomGap
    // The control used last, in the parent's coordinates, taken as the bar shows: the message
    // most likely answers it, so the bar rises above it (or, without room there, shows below
    // it) rather than cover it.
    property rect _answered: Qt.rect(0, 0, 0, 0)
    x: _area.x + (_area.width - width) / 2
    y: {
        const used = _answered;
        const gap = Ui.h(8);
        if (used.width <= 0 || used.height <= 0 || used.y >= _restY + height
                || used.y + used.height <= _restY || used.x >= x + width || used.x + used.width <= x)
            return _restY;
        if (used.y - gap - height >= _area.y)
            return used.y - gap - height;
        if (used.y + used.height + gap + height <= _area.y + _area.height)
            return used.y + used.height + gap;
        return _restY;
    }
    width: statusMark ? Math.min(_area.width - 28, 520) : Math.min(_area.width - Ui.w(32), 560)
    padding: Ui.w(14)
    leftPadding: statusMark ? 12 : padding
    rightPadding: statusMark ? 12 : padding
    topPadding: statusMark ? 10 : padding
    bottomPadding: statusMark ? 10 : padding
    closePolicy: Popup.NoAutoClose

    // show(message) times out after `timeout`; an action label keeps it up until used.
    function show(message: string, actionLabel, actionValue, durationMs) {
        isError = false;
        _present(message, actionLabel ?? "", actionValue ?? "", durationMs ?? timeout);
    }

    // A duration of 0 keeps the error up until it is dismissed.
    function showError(message: string, durationMs: int) {
        isError = true;
        _present(message, "", "", durationMs);
    }

    // The status form's entry: a success or an error, always timing out (no duration or 0 means
    // `timeout`).
    function showStatus(message: string, error: bool, durationMs) {
        isError = error;
        _present(message, "", "", durationMs > 0 ? durationMs : timeout);
    }

    function _present(message: string, actionLabel: string, actionValue: string, durationMs: int) {
        label.text = message;
        _pane = LayoutMetrics.paneOf(snackBar);
        _answered = LayoutMetrics.lastUsedBox(parent);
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
        radius: snackBar.statusMark ? 18 : 4
        color: snackBar.statusMark ? Theme.nightSnack : Theme.snackBackground
        border.width: snackBar.isError && !snackBar.statusMark ? 1 : 0
        border.color: Theme.alert
    }

    contentItem: Row {
        id: row
        spacing: snackBar.statusMark ? 12 : 8
        // Readers are told the message as an alert (its label is not read twice).
        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text

        Rectangle {
            id: errorMark
            objectName: "snackBarError"
            visible: snackBar.isError || snackBar.statusMark
            width: snackBar.statusMark ? 36 : 22
            height: width
            radius: snackBar.statusMark ? 12 : 11
            anchors.verticalCenter: parent.verticalCenter
            color: snackBar.isError ? Theme.alertSoft : Theme.chatSnackIconDisc
            Accessible.ignored: true
            Text {
                anchors.centerIn: parent
                text: snackBar.isError ? "!" : "\u2713"
                color: snackBar.isError ? Theme.alert : Theme.periwinkle
                font.pixelSize: snackBar.statusMark ? 18 : 14
                font.weight: snackBar.statusMark ? Font.Normal : Font.Bold
            }
        }

        Label {
            id: label
            objectName: "snackBarText"
            Accessible.ignored: true
            width: parent.width - (action.visible ? action.width + row.spacing : 0)
                   - (dismiss.visible ? dismiss.width + row.spacing : 0)
                   - (errorMark.visible ? errorMark.width + row.spacing : 0)
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.inkOnDark
            wrapMode: Text.Wrap
            maximumLineCount: snackBar.statusMark ? 2 : 2147483647
            elide: snackBar.statusMark ? Text.ElideRight : Text.ElideNone
            font.pixelSize: snackBar.statusMark ? 14 : Ui.sp(14)
            font.bold: snackBar.statusMark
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
            palette.buttonText: Theme.inkOnDark
            onClicked: snackBar.close()
        }
    }

    // Qt Quick reads a popup's own item as a dialog: it is left out, and the message's row
    // stands for it.
    onAboutToShow: background.parent.Accessible.ignored = true

    Timer {
        id: timer
        onTriggered: snackBar.close()
    }

    // The status form only tells: a press on it reaches what lies under it (the chat's composer),
    // since a popup would otherwise take every press on its area.
    Binding {
        target: snackBar.background ? snackBar.background.parent : null
        property: "containmentMask"
        value: snackBar._noHit
        when: snackBar.statusMark
    }
    readonly property Item _noHit: Item {}
}
