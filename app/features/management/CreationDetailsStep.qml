pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The wizard's details step: visibility, auto-join, chat, and who may post.
Flickable {
    id: step

    objectName: "creationDetailsStep"

    required property real columnWidth
    required property CommunityCreationScreenState creation

    contentWidth: width
    contentHeight: content.height + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component ToggleRow: RowLayout {
        id: row
        required property string title
        required property string subtitle
        required property bool checked
        signal toggled(bool on)
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                color: Theme.creationText
                font.pixelSize: 15
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                wrapMode: Text.WordWrap
                color: Theme.creationTextMuted
                font.pixelSize: 13
            }
        }
        Switch {
            id: toggle
            objectName: "switch_" + row.title
            checked: row.checked
            Accessible.name: row.title
            onToggled: row.toggled(checked)
            indicator: Rectangle {
                implicitWidth: 48
                implicitHeight: 28
                x: toggle.leftPadding
                y: (parent.height - height) / 2
                radius: 14
                color: toggle.checked ? Theme.creationAccentLight : Theme.creationBorder
                Rectangle {
                    x: toggle.checked ? parent.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: Theme.paper
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
        }
    }

    component PostingOption: Rectangle {
        id: option
        required property string title
        required property string subtitle
        required property string value
        // The posting choice in force.
        required property string current
        readonly property bool chosen: current === value
        signal choose()
        Layout.fillWidth: true
        implicitHeight: 64
        radius: 14
        color: chosen ? Theme.withAlpha(Theme.creationAccentLight, 0.12) : "transparent"
        border.width: chosen ? 2 : 1
        border.color: chosen ? Theme.creationAccentLight : Theme.creationBorder
        Accessible.role: Accessible.RadioButton
        activeFocusOnTab: true
        Accessible.name: option.title
        Accessible.checkable: true
        Accessible.checked: option.chosen
        Accessible.onPressAction: option.choose()

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 12
            spacing: 6
            RadioButton {
                objectName: "posting_" + option.value
                checked: option.chosen
                Accessible.name: option.title + ", " + option.subtitle
                onClicked: option.choose()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: option.title
                    color: Theme.creationText
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: option.subtitle
                    wrapMode: Text.WordWrap
                    color: Theme.creationTextMuted
                    font.pixelSize: 13
                }
            }
        }
        TapHandler {
            onTapped: option.choose()
        }
    }

    ColumnLayout {
        id: content
        x: (step.width - width) / 2
        y: 16
        width: step.columnWidth
        spacing: 14

        Label {
            text: "Community Details."
            color: Theme.creationText
            font.pixelSize: 26
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: "Configure your community settings."
            wrapMode: Text.WordWrap
            color: Theme.creationTextMuted
            font.pixelSize: 15
        }

        CreationSectionCard {
            Layout.fillWidth: true
            title: "Access"
            icon: "shield"
            ToggleRow {
                title: "Public Community"
                subtitle: "Anyone can discover and join"
                checked: step.creation.isPublic
                onToggled: on => step.creation.isPublic = on
            }
            ToggleRow {
                title: "Auto-Join"
                subtitle: "Members join instantly"
                checked: step.creation.autoJoinEnabled
                onToggled: on => step.creation.autoJoinEnabled = on
            }
        }
        CreationSectionCard {
            Layout.fillWidth: true
            title: "Features"
            icon: "settings"
            ToggleRow {
                title: "Community Chat"
                subtitle: "Enable group messaging"
                checked: step.creation.chatEnabled
                onToggled: on => step.creation.chatEnabled = on
            }
        }
        CreationSectionCard {
            Layout.fillWidth: true
            title: "Posting"
            icon: "edit"
            PostingOption {
                title: "Members"
                subtitle: "All members can post"
                value: "members"
                current: step.creation.postingPermission
                onChoose: step.creation.postingPermission = "members"
            }
            PostingOption {
                title: "Admins Only"
                subtitle: "Only admins can post"
                value: "admins"
                current: step.creation.postingPermission
                onChoose: step.creation.postingPermission = "admins"
            }
        }
    }
}
