pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The report sheet for another member's message: a reason chip (the first one chosen), optional
// details and "Submit Report". A stored report closes the sheet and thanks the user through
// snackRequested; a failed one says so in the sheet and keeps the reason and the details. Open
// it with openFor(row).
EdgeDrawer {
    id: sheet

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property var chat: null

    readonly property MessageReport report: reportState
    readonly property color _panel: Theme.card
    readonly property color _text: Theme.ink
    readonly property color _muted: Theme.inkMuted
    readonly property color _red: Theme.markRed

    signal snackRequested(string text, bool isError)

    function openFor(row) {
        reportState.open(row);
        details.text = "";
        failure.visible = false;
        open();
    }

    objectName: "reportSheet"
    bodyHeight: content.implicitHeight + 48
    radius: 22
    fill: sheet._panel

    MessageReport {
        id: reportState
        services: sheet.services
        communityId: sheet.chat ? sheet.chat.communityId : ""
        me: sheet.chat ? sheet.chat.me : ""
        onFinished: (stored, message) => {
            // A sheet dismissed meanwhile shows nothing.
            if (!sheet.opened)
                return;
            if (stored) {
                sheet.close();
                sheet.snackRequested(message, false);
            } else {
                failure.text = message;
                failure.visible = true;
            }
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 8
            Text {
                text: "\u2691"
                color: sheet._red
                font.pixelSize: 20
            }
            Text {
                objectName: "reportTitle"
                text: "Report Message"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: sheet._text
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Select a reason for reporting this message"
            wrapMode: Text.Wrap
            color: sheet._muted
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: reportState.reasons
                delegate: FilledButton {
                    id: chip
                    required property string modelData
                    readonly property bool chosen: reportState.reason === modelData
                    objectName: "reportReason_" + modelData
                    text: reportState.reasonLabel(modelData)
                    checkable: false
                    Accessible.name: text
                    Accessible.checked: chosen
                    implicitHeight: 32
                    leftPadding: 8
                    rightPadding: 8
                    radius: 16
                    fill: chosen ? sheet._red : "transparent"
                    outline: chosen ? sheet._red : sheet._muted
                    ink: chosen ? Theme.inkOnDark : sheet._text
                    fontSize: 12
                    fontWeight: Font.Bold
                    onClicked: reportState.reason = modelData
                }
            }
        }
        InputArea {
            id: details
            objectName: "reportDetails"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(implicitHeight, 3 * font.pixelSize * 1.6)
            placeholderText: "Additional details (optional)..."
            Accessible.name: "Additional details"
            wrapMode: TextEdit.Wrap
            color: sheet._text
            placeholderTextColor: sheet._muted
            radius: 10
            fill: Theme.chatPanelField
        }
        Text {
            id: failure
            objectName: "reportFailure"
            Layout.fillWidth: true
            visible: false
            color: sheet._red
            wrapMode: Text.Wrap
        }
        FilledButton {
            id: submit
            objectName: "reportSubmit"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            radius: 12
            fill: sheet._red
            enabled: !reportState.submitting
            text: "Submit Report"
            Accessible.name: text
            onClicked: {
                failure.visible = false;
                reportState.submit(details.text);
            }
            contentItem: Item {
                Text {
                    anchors.centerIn: parent
                    visible: !reportState.submitting
                    text: submit.text
                    color: Theme.inkOnDark
                    font.bold: true
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: reportState.submitting
                    running: visible
                    palette.dark: Theme.inkOnDark
                }
            }
        }
    }
}
