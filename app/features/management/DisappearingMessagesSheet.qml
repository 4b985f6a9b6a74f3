pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Disappearing messages": how long new messages of the community last. Only the owner and
// admins choose; picking closes the sheet first.
BottomSheet {
    id: sheet

    required property ChannelControlsState controls

    objectName: "disappearingMessagesSheet"
    bodyHeight: column.implicitHeight + Ui.w(16)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.w(4)

        Text {
            Layout.bottomMargin: Ui.w(6)
            text: "Disappearing messages"
            color: Theme.ink
            font.pixelSize: Ui.sp(17)
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: sheet.controls.disappearingChoices
            delegate: RowButton {
                id: choice
                required property var modelData
                readonly property bool marked: sheet.controls.disappearingSeconds === modelData.seconds
                objectName: "disappearingChoice_" + modelData.seconds
                Layout.fillWidth: true
                enabled: sheet.controls.isAdmin
                text: modelData.label
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: marked
                contentItem: RowLayout {
                    opacity: choice.enabled ? 1 : 0.5
                    Text {
                        Layout.fillWidth: true
                        text: choice.text
                        color: Theme.ink
                        font.pixelSize: Ui.sp(15)
                    }
                    ControlsIcon {
                        visible: choice.marked
                        name: "check"
                        size: Ui.w(20)
                        color: Theme.accent
                    }
                }
                onClicked: {
                    sheet.close();
                    sheet.controls.chooseDisappearing(modelData.seconds);
                }
            }
        }
    }
}
