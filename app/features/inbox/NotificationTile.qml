import QtQuick
import QtQuick.Controls
import Korvantis

// One notification of the inbox: the sender's picture with the community and kind badges, the
// sender, age, community and text, the "View" pill or a chat icon, and an unread dot. A tap on
// an unread tile reads it; swiping it to the leading edge (touch or mouse drag) or the delete
// button shown on hover deletes it.
SwipeDelegate {
    id: tile

    required property var row
    required property string key
    required property string age
    required property string badge
    required property bool viewPill
    required property bool isRead
    required property string senderName
    required property string communityName
    required property string body

    property color textColor: Theme.inkOnDark
    property color secondaryColor: Theme.inboxTextSecondary
    property color cardColor: Theme.inboxCardDark
    property real scale_: 1

    signal readRequested()
    signal deleteRequested()

    readonly property string _senderAvatar: row.sender_avatar ?? ""
    readonly property string _communityAvatar: row.community_avatar ?? ""
    readonly property color _accent: Theme.pickerBlue
    readonly property var _badgeColors: ({ "drop": Theme.pickerBlue, "join": Theme.leafGreen,
                                           "leave": Theme.inboxBadgeLeave, "alert": Theme.brightRed })
    readonly property var _badgeIcons: ({ "drop": "drop", "join": "person_add",
                                          "leave": "person_remove", "alert": "error_outline" })
    function dp(x: real): real { return x * tile.scale_; }

    width: ListView.view ? ListView.view.width : implicitWidth
    padding: 0
    hoverEnabled: true
    Accessible.name: tile.senderName + ", " + tile.communityName + ": " + tile.body
                     + (tile.isRead ? "" : ", unread")

    onClicked: {
        if (!tile.isRead)
            tile.readRequested();
    }
    swipe.onCompleted: tile.deleteRequested()

    background: Rectangle {
        color: tile.cardColor
    }

    swipe.right: Rectangle {
        width: tile.width
        height: tile.height
        anchors.right: parent.right
        color: Theme.markRed

        InboxGlyph {
            anchors.right: parent.right
            anchors.rightMargin: tile.dp(24)
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            color: Theme.inkOnDark
            size: tile.dp(24)
        }
    }

    contentItem: Item {
        implicitHeight: Math.max(avatar.height, texts.implicitHeight) + tile.dp(20)

        Item {
            id: avatar
            x: tile.dp(16)
            anchors.verticalCenter: parent.verticalCenter
            width: tile.dp(48)
            height: tile.dp(48)

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.withAlpha(tile._accent, 0.2)

                Label {
                    anchors.centerIn: parent
                    visible: !senderPicture.ready
                    text: tile.senderName.length > 0 ? tile.senderName.charAt(0).toUpperCase() : "C"
                    color: tile.textColor
                    font.pixelSize: tile.dp(20)
                    font.bold: true
                }
            }

            RoundPicture {
                id: senderPicture
                anchors.fill: parent
                source: tile._senderAvatar
            }

            // The community's picture, with the kind badge drawn over the same corner.
            Rectangle {
                width: tile.dp(20)
                height: tile.dp(20)
                radius: width / 2
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: -tile.dp(2)
                color: tile.cardColor
                border.color: tile.cardColor
                border.width: tile.dp(2)

                InboxGlyph {
                    anchors.centerIn: parent
                    visible: !communityPicture.ready
                    name: "groups"
                    size: tile.dp(13)
                    color: tile.secondaryColor
                }

                RoundPicture {
                    id: communityPicture
                    anchors.fill: parent
                    anchors.margins: tile.dp(2)
                    source: tile._communityAvatar
                }

                Rectangle {
                    anchors.fill: parent
                    visible: tile.badge.length > 0
                    radius: width / 2
                    color: tile._badgeColors[tile.badge] ?? "transparent"
                    border.color: tile.cardColor
                    border.width: tile.dp(2)

                    InboxGlyph {
                        anchors.centerIn: parent
                        name: tile._badgeIcons[tile.badge] ?? ""
                        size: tile.dp(12)
                        color: Theme.inkOnDark
                    }
                }
            }
        }

        Column {
            id: texts
            anchors.left: avatar.right
            anchors.leftMargin: tile.dp(12)
            anchors.right: trailing.left
            anchors.rightMargin: tile.dp(10)
            anchors.verticalCenter: parent.verticalCenter
            spacing: tile.dp(2)

            Item {
                width: parent.width
                height: senderLabel.implicitHeight

                Label {
                    id: senderLabel
                    anchors.left: parent.left
                    anchors.right: ageLabel.left
                    anchors.rightMargin: tile.dp(6)
                    text: tile.senderName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: tile.textColor
                    font.pixelSize: tile.dp(14)
                    font.weight: tile.isRead ? Font.DemiBold : Font.Bold
                }

                Label {
                    id: ageLabel
                    anchors.right: parent.right
                    text: tile.age
                    color: tile.secondaryColor
                    font.pixelSize: tile.dp(12)
                }
            }

            Label {
                width: parent.width
                text: tile.communityName
                elide: Text.ElideRight
                maximumLineCount: 1
                color: tile._accent
                font.pixelSize: tile.dp(12)
                font.bold: true
            }

            Label {
                width: parent.width
                text: tile.body
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                color: tile.textColor
                opacity: tile.isRead ? 0.78 : 1
                font.pixelSize: tile.dp(13)
                font.weight: tile.isRead ? Font.Normal : Font.DemiBold
            }
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: tile.dp(16)
            anchors.verticalCenter: parent.verticalCenter
            spacing: tile.dp(8)

            IconButton {
                id: deleteButton
                objectName: "deleteNotificationButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.hovered && tile.swipe.position === 0
                width: tile.dp(32)
                height: tile.dp(32)
                Accessible.name: "Delete notification"
                ToolTip.visible: hovered
                ToolTip.text: "Delete"
                onClicked: tile.deleteRequested()
                contentItem: InboxGlyph {
                    name: "delete"
                    size: tile.dp(20)
                    color: tile.secondaryColor
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.viewPill
                width: viewText.implicitWidth + tile.dp(24)
                height: tile.dp(28)
                radius: height / 2
                color: tile._accent

                Label {
                    id: viewText
                    anchors.centerIn: parent
                    text: "View"
                    color: Theme.inkOnDark
                    font.pixelSize: tile.dp(12)
                    font.bold: true
                }
            }

            InboxGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: !tile.viewPill
                name: "chat"
                size: tile.dp(22)
                color: tile.secondaryColor
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: !tile.isRead
                width: tile.dp(8)
                height: tile.dp(8)
                radius: width / 2
                color: tile._accent
            }
        }
    }
}
