pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Community joining password": sets, replaces or removes the community's joining PIN or
// password. The secret goes to the backend only and is dropped with the sheet; the locked flag
// and the lock type are read when the sheet opens.
BottomSheet {
    id: sheet

    required property ChannelControlsState controls

    property bool locked: false
    property string lockType: "text"

    // Opens the sheet when the caller may change the lock (else the state says why).
    function openSheet() {
        if (!controls.mayChangeLock())
            return;
        locked = controls.isLocked;
        lockType = controls.lockType;
        secretField.text = "";
        open();
        secretField.forceActiveFocus();
    }

    objectName: "communityLockSheet"
    bodyHeight: column.implicitHeight + Ui.w(16)
    onClosed: secretField.text = ""

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.w(10)

        Text {
            text: "Community joining password"
            color: Theme.ink
            font.pixelSize: Ui.sp(17)
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "lockExplanation"
            Layout.fillWidth: true
            text: sheet.controls.lockExplanation(sheet.locked)
            color: Theme.inkMuted
            font.pixelSize: Ui.sp(13)
            wrapMode: Text.Wrap
        }
        Text {
            text: "Lock type"
            color: Theme.ink
            font.pixelSize: Ui.sp(14)
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: Ui.w(8)
            Repeater {
                model: [{ label: "PIN", type: "number" }, { label: "Password", type: "text" }]
                delegate: FilledButton {
                    id: chip
                    required property var modelData
                    objectName: "lockChip_" + modelData.type
                    text: modelData.label
                    checkable: true
                    checked: sheet.lockType === modelData.type
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: checked
                    // Picking sets the type; tapping the picked chip leaves it picked.
                    onClicked: {
                        sheet.lockType = modelData.type;
                        checked = Qt.binding(() => sheet.lockType === chip.modelData.type);
                    }
                    leftPadding: 8
                    rightPadding: 8
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    fill: chip.checked ? Theme.accent : Theme.panelField
                    ink: chip.checked ? Theme.textInverse : Theme.ink
                    fontSize: Ui.sp(14)
                    fontWeight: Font.Normal
                }
            }
        }
        TextField {
            id: secretField
            objectName: "lockSecretField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            leftPadding: Ui.w(40)
            placeholderText: sheet.lockType === "number" ? "Enter PIN" : "Enter password"
            // Readers are given the name by PasswordReader: Qt blanks Accessible.name of a
            // password field (which is still what makes the field readable).
            Accessible.name: placeholderText
            PasswordReader.name: placeholderText
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: mainButton.clicked()
            ControlsIcon {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(10)
                anchors.verticalCenter: parent.verticalCenter
                name: sheet.lockType === "number" ? "dialpad" : "password"
                size: Ui.w(18)
                color: Theme.inkMuted
            }
        }
        Button {
            id: mainButton
            objectName: "lockMainButton"
            Layout.fillWidth: true
            text: sheet.locked ? "Update lock" : "Set lock"
            Accessible.name: text
            onClicked: {
                // A secret of blanks sends nothing and the sheet stays.
                if (secretField.text.trim() === "")
                    return;
                const type = sheet.lockType;
                const secret = secretField.text;
                sheet.close();
                sheet.controls.submitLock(type, secret);
            }
        }
        FilledButton {
            objectName: "removeLockButton"
            Layout.fillWidth: true
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            visible: sheet.locked
            text: "Remove lock"
            fill: "transparent"
            outline: Theme.divider
            radius: Ui.r(8)
            ink: Theme.text
            fontSize: 16
            fontWeight: Font.Normal
            onClicked: {
                sheet.close();
                sheet.controls.removeLock();
            }
        }
    }
}
