pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The wizard's invite step: the link the community will have (from its handle) with its QR
// code, and the search for people to add as first members.
Flickable {
    id: step

    objectName: "creationInviteStep"

    required property real columnWidth
    required property CommunityCreationScreenState creation

    contentWidth: width
    contentHeight: content.height + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component LinkButton: FilledButton {
        id: linkButton
        required property string glyph
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        fill: linkButton.down ? Theme.creationBorder : Theme.creationSurfaceHigh
        outline: Theme.creationBorder
        radius: 12
        contentItem: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            WizardIcon {
                size: 18
                name: linkButton.glyph
                color: Theme.creationText
            }
            Label {
                text: linkButton.text
                color: Theme.creationText
                font.pixelSize: 15
                font.bold: true
            }
            Item { Layout.fillWidth: true }
        }
    }

    ColumnLayout {
        id: content
        x: (step.width - width) / 2
        y: 16
        width: step.columnWidth
        spacing: 14

        Label {
            text: "Invite Members."
            color: Theme.creationText
            font.pixelSize: 26
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: "Add people now or share your community link."
            wrapMode: Text.WordWrap
            color: Theme.creationTextMuted
            font.pixelSize: 15
        }

        CreationSectionCard {
            Layout.fillWidth: true
            title: "Invite Link"
            icon: "link"

            Label {
                objectName: "inviteLinkText"
                Layout.fillWidth: true
                text: step.creation.inviteLink
                maximumLineCount: 2
                wrapMode: Text.WrapAnywhere
                elide: Text.ElideRight
                color: Theme.creationAccentLight
                font.pixelSize: 14
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                readonly property real side: Math.min(280, step.columnWidth - 64)
                Layout.preferredWidth: side + 24
                Layout.preferredHeight: side + 24
                radius: 16
                color: Theme.paper
                QrCode {
                    objectName: "inviteQr"
                    anchors.centerIn: parent
                    width: parent.side
                    height: parent.side
                    text: step.creation.inviteLink
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "QR code of " + step.creation.inviteLink
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                LinkButton {
                    objectName: "copyLinkButton"
                    text: "Copy"
                    glyph: "copy"
                    onClicked: step.creation.copyLink()
                }
                // The desktop has no share sheet: the link goes to the clipboard to paste anywhere.
                LinkButton {
                    objectName: "shareLinkButton"
                    text: "Share"
                    glyph: "share"
                    onClicked: step.creation.copyLink()
                }
            }
        }

        CreationSectionCard {
            Layout.fillWidth: true
            title: "Add Members"
            icon: "person_add"

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                radius: 12
                color: Theme.creationSurfaceHigh
                border.width: searchField.activeFocus ? 2 : 1
                border.color: searchField.activeFocus ? Theme.creationAccent : Theme.creationBorder
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    WizardIcon {
                        size: 20
                        name: "search"
                        color: Theme.creationTextMuted
                    }
                    TextField {
                        id: searchField
                        objectName: "memberSearchField"
                        Layout.fillWidth: true
                        placeholderText: "Search people"
                        placeholderTextColor: Theme.creationTextMuted
                        color: Theme.creationText
                        font.pixelSize: 15
                        background: null
                        Accessible.name: "Search people"
                        onTextEdited: step.creation.searchMembers(text)
                    }
                }
            }
            Label {
                objectName: "selectedCount"
                visible: step.creation.selectedCount > 0
                text: step.creation.selectedCount + " selected"
                color: Theme.creationAccentLight
                font.pixelSize: 14
                font.bold: true
            }
            BusyIndicator {
                objectName: "memberSearchSpinner"
                Layout.alignment: Qt.AlignHCenter
                visible: step.creation.isSearching
                running: visible
            }
            Repeater {
                model: step.creation.isSearching ? null : step.creation.searchResults
                delegate: RowButton {
                    id: tile
                    required property string key
                    required property string name
                    required property string picture
                    required property string initial
                    required property bool selected
                    objectName: "memberTile_" + key
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    enabled: key.length > 0
                    text: name
                    Accessible.name: (selected ? "Remove " : "Add ") + name
                    onClicked: step.creation.toggleMember(key)
                    contentItem: RowLayout {
                        spacing: 12
                        Avatar {
                            size: 40
                            source: tile.picture.trim().length > 0 ? tile.picture : ""
                            letter: tile.initial
                            discColor: Theme.creationSurfaceHigh
                            inkColor: Theme.creationText
                        }
                        Label {
                            Layout.fillWidth: true
                            text: tile.name
                            elide: Text.ElideRight
                            color: Theme.creationText
                            font.pixelSize: 15
                            font.bold: true
                        }
                        WizardIcon {
                            size: 24
                            name: tile.selected ? "check_circle" : "add_circle"
                            color: tile.selected ? Theme.creationAccentLight : Theme.creationTextMuted
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: tile.down ? Theme.creationSurfaceHigh : "transparent"
                    }
                }
            }
        }
    }
}
