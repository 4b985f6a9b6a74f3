import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The chat's app bar: back, the community's avatar, name and member line (tapping them opens the
// community's settings), pins and saved messages; while messages are selected, the selection's
// count and its actions instead.
ToolBar {
    id: bar

    required property var chat
    property color baseColor: Theme.chatAppBarBaseDefault
    property bool canGoBack: false

    signal back()
    signal openSettings()
    signal openSaved()
    signal openPins()
    // Selection mode's forward and delete, which open a page or a chooser.
    signal forwardSelection()
    signal deleteSelection()

    readonly property color _text: Theme.ink
    readonly property string _name: chat.communityName
    readonly property string _avatar: chat.avatarUrl ? String(chat.avatarUrl) : ""

    implicitHeight: 58
    background: Rectangle { color: bar.baseColor }

    component BarButton: IconButton {
        id: barButton
        property string glyph
        hoverTint: Theme.text
        contentItem: Text {
            text: barButton.text
            font: barButton.font
            color: barButton.visualFocus ? barButton.palette.highlight : barButton.palette.buttonText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        implicitWidth: 44
        implicitHeight: 44
        text: glyph
        font.pixelSize: 22
        palette.buttonText: Theme.inkMuted
        ToolTip.visible: hovered && ToolTip.text !== ""
        ToolTip.delay: 500
        Accessible.name: ToolTip.text
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: !bar.chat.selectionMode

        BarButton {
            objectName: "chatBackButton"
            visible: bar.canGoBack
            glyph: "\u2190"
            palette.buttonText: bar._text
            ToolTip.text: "Back"
            onClicked: bar.back()
        }

        AbstractButton {
            id: title
            objectName: "chatTitle"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: bar.canGoBack ? 0 : 12
            Accessible.name: "Community settings of " + bar._name
            onClicked: bar.openSettings()

            contentItem: RowLayout {
                spacing: 10
                Item {
                    implicitWidth: 36
                    implicitHeight: 36
                    DashedCircle {
                        anchors.fill: parent
                        color: Theme.text
                    }
                    Avatar {
                        anchors.centerIn: parent
                        size: 30
                        discColor: Theme.chatAvatarDisc
                        source: bar._avatar
                        letter: bar._name.length > 0 ? bar._name.charAt(0).toUpperCase() : "C"
                        letterSize: 14
                        inkColor: bar._text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    // The name takes all the room the badge leaves; the badge follows it.
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: name.implicitHeight
                        Text {
                            id: name
                            objectName: "chatName"
                            width: Math.min(implicitWidth, parent.width
                                            - (badge.visible ? badge.width + 4 : 0))
                            anchors.verticalCenter: parent.verticalCenter
                            text: bar._name
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: bar._text
                        }
                        Rectangle {
                            id: badge
                            objectName: "verifiedBadge"
                            x: name.width + 4
                            anchors.verticalCenter: parent.verticalCenter
                            visible: bar.chat.senders !== null && bar.chat.senders.communityVerified
                            width: 17
                            height: 17
                            radius: 8.5
                            color: Theme.systemBlue
                            Accessible.name: "Verified"
                            Text {
                                anchors.centerIn: parent
                                text: "\u2713"
                                color: Theme.inkOnDark
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    Text {
                        objectName: "chatSubtitle"
                        Layout.fillWidth: true
                        text: bar.chat.subtitle
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.chatTextMuted
                    }
                }
            }
        }

        BarButton {
            glyph: "\ud83d\udccc"
            font.pixelSize: 18
            ToolTip.text: "Pinned messages"
            onClicked: bar.openPins()
        }
        BarButton {
            objectName: "savedMessagesButton"
            glyph: "\ud83d\udd16"
            font.pixelSize: 18
            ToolTip.text: "Saved messages"
            onClicked: bar.openSaved()
        }
        Item { implicitWidth: 6 }
    }

    SelectionAppBar {
        anchors.fill: parent
        visible: bar.chat.selectionMode
        chat: bar.chat
        onCopyRequested: bar.chat.actions.bulkCopy()
        onSaveRequested: bar.chat.actions.bulkSave()
        onForwardRequested: bar.forwardSelection()
        onDeleteRequested: bar.deleteSelection()
    }
}
