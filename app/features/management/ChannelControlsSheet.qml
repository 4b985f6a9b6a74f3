pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Channel controls": the community's visibility and its channel rules, one switch each. A
// switch shows the page's value, so a change the backend refuses goes back by itself.
BottomSheet {
    id: sheet

    required property ChannelControlsState controls

    objectName: "channelControlsSheet"
    bodyHeight: column.implicitHeight + Ui.w(16)

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: Ui.w(16)
            width: parent.width - Ui.w(32)
            spacing: Ui.w(4)

            RowLayout {
                Layout.bottomMargin: Ui.w(6)
                spacing: Ui.w(8)
                Text {
                    text: "Channel controls"
                    color: Theme.ink
                    font.pixelSize: Ui.sp(17)
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Rectangle {
                    implicitWidth: badge.implicitWidth + Ui.w(12)
                    implicitHeight: badge.implicitHeight + Ui.w(4)
                    radius: height / 2
                    color: Theme.publicMark
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: "for members"
                        color: Theme.textInverse
                        font.pixelSize: Ui.sp(11)
                        font.weight: Font.DemiBold
                    }
                }
            }

            Repeater {
                model: sheet.controls.switches
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    readonly property string key: modelData.key || "is_public"
                    readonly property bool editable: sheet.controls.canEditControls
                    Layout.fillWidth: true
                    Layout.minimumHeight: Ui.w(44)
                    spacing: Ui.w(8)
                    // A long title wraps beside its switch; the switch keeps its size, so the
                    // switches of all rows line up at the right. The title fills the row's
                    // height and centres its lines there, where the switch is centred, whatever
                    // height its wrapping asked for before its width was known.
                    Text {
                        objectName: "controlTitle_" + row.key
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 0
                        verticalAlignment: Text.AlignVCenter
                        text: row.modelData.title
                        color: row.editable ? Theme.ink : Theme.inkMuted
                        font.pixelSize: Ui.sp(15)
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Switch {
                        id: toggle
                        objectName: "controlSwitch_" + row.key
                        Layout.minimumWidth: implicitWidth
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        Accessible.name: row.modelData.title
                        enabled: row.editable
                        checked: sheet.controls.values[row.key] ?? false
                        onToggled: {
                            sheet.controls.toggle(row.modelData.key, checked);
                            // Back to showing the page's value, which now holds the change.
                            checked = Qt.binding(() => sheet.controls.values[row.key] ?? false);
                        }
                    }
                }
            }
        }
    }
}
