import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Report group": a reason (may be empty) and "Submit report". The sheet closes once the report
// is stored; a failed one leaves it open with the typed reason. Each opening starts empty.
BottomSheet {
    id: sheet

    // Disables the button while a report is on its way.
    property bool busy: false

    signal submitRequested(string reason)

    function openEmpty() {
        field.text = "";
        open();
        field.forceActiveFocus();
    }

    objectName: "reportGroupSheet"
    bodyHeight: column.implicitHeight + Ui.w(16)
    onClosed: field.text = ""

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.w(10)

        Text {
            text: "Report group"
            color: Theme.ink
            font.pixelSize: Ui.sp(17)
            font.weight: Font.Bold
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Ui.sp(15) * 3 * 1.4 + Ui.w(24)
            InputArea {
                id: field
                objectName: "reportReasonField"
                placeholderText: "Reason"
                Accessible.name: "Reason"
                wrapMode: TextEdit.Wrap
                leftPadding: Ui.w(40)
                color: Theme.ink
                placeholderTextColor: Theme.inkMuted
                font.pixelSize: Ui.sp(15)
                radius: Ui.r(14)
                fill: Theme.panelField
                OptionsIcon {
                    x: Ui.w(12)
                    y: Ui.w(12)
                    name: "report"
                    size: Ui.w(18)
                    color: Theme.inkMuted
                }
            }
        }
        Button {
            objectName: "submitReport"
            Layout.fillWidth: true
            Layout.topMargin: Ui.w(4)
            text: "Submit report"
            Accessible.name: text
            enabled: !sheet.busy
            onClicked: sheet.submitRequested(field.text)
        }
    }
}
