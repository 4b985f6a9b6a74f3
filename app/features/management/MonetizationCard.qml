import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The monetisation card of the settings page: in-community ads and creator earnings, for a
// community of 500 members or more; once on, a way to the creator dashboard.
Rectangle {
    id: card

    required property ChannelControlsState controls
    property int memberCount: 0

    signal dashboardRequested()

    readonly property bool enabledNow: controls.monetizationEnabled
    readonly property color tone: enabledNow ? Theme.accent : Theme.inkMuted

    objectName: "monetizationCard"
    Layout.fillWidth: true
    implicitHeight: body.implicitHeight + Ui.w(24)
    radius: Ui.r(14)
    color: Theme.background
    border.width: 1
    border.color: enabledNow ? Theme.accent : Theme.divider

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: Ui.w(12)
        spacing: Ui.w(8)

        RowLayout {
            spacing: Ui.w(10)
            ControlsIcon {
                name: card.enabledNow ? "coin" : "lock"
                size: Ui.w(22)
                color: card.tone
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                RowLayout {
                    spacing: Ui.w(6)
                    ReadingText {
                        text: "Monetization"
                        color: Theme.ink
                        font.pixelSize: Ui.sp(15)
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        implicitWidth: badge.implicitWidth + Ui.w(10)
                        implicitHeight: badge.implicitHeight + Ui.w(4)
                        radius: Ui.r(6)
                        color: "transparent"
                        border.width: 1
                        border.color: card.tone
                        ReadingText {
                            id: badge
                            objectName: "monetizationBadge"
                            anchors.centerIn: parent
                            text: card.enabledNow ? "UNLOCKED" : "LOCKED"
                            color: card.tone
                            font.pixelSize: Ui.sp(10)
                            font.weight: Font.Bold
                        }
                    }
                }
                ReadingText {
                    objectName: "monetizationLine"
                    Layout.fillWidth: true
                    text: card.controls.monetizationLine(card.enabledNow, card.memberCount)
                    color: Theme.inkMuted
                    font.pixelSize: Ui.sp(12)
                    wrapMode: Text.Wrap
                }
            }
            Switch {
                id: toggle
                objectName: "monetizationSwitch"
                Accessible.name: "Monetization"
                Accessible.description: enabled ? "" : "unavailable"
                enabled: card.controls.isAdmin
                         && card.controls.monetizationEligible(card.enabledNow, card.memberCount)
                checked: card.enabledNow
                onToggled: {
                    card.controls.toggleMonetization(checked, card.memberCount);
                    checked = Qt.binding(() => card.enabledNow);
                }
            }
        }
        Rectangle {
            visible: card.enabledNow
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.divider
        }
        RowButton {
            objectName: "openCreatorDashboard"
            visible: card.enabledNow
            Layout.fillWidth: true
            text: "Open Creator Dashboard"
            Accessible.name: text
            padding: Ui.w(4)
            background: null
            contentItem: RowLayout {
                spacing: Ui.w(10)
                ControlsIcon { name: "dashboard"; size: Ui.w(20); color: Theme.accent }
                Text {
                    Layout.fillWidth: true
                    text: "Open Creator Dashboard"
                    color: Theme.ink
                    font.pixelSize: Ui.sp(14)
                }
                ControlsIcon { name: "chevron_right"; size: Ui.w(20); color: Theme.inkMuted }
            }
            onClicked: card.dashboardRequested()
        }
    }
}
