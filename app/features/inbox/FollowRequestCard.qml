import QtQuick
import QtQuick.Controls
import Korvantis

// One pending follow request: the follower's picture or initial, name, age and platform, with
// "Remove" and "Accept".
Rectangle {
    id: card

    required property var row
    required property string key
    required property string username
    required property string picture
    required property string platform
    required property string age

    property color textColor: Theme.inkOnDark
    property color secondaryColor: Theme.inboxTextSecondary
    property color cardColor: Theme.inboxCardDark
    property real scale_: 1

    signal resolve(bool accept)

    readonly property color _accent: Theme.pickerBlue
    function dp(x: real): real { return x * card.scale_; }

    implicitHeight: content.implicitHeight + dp(20)
    radius: dp(12)
    color: card.cardColor

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: card.dp(10)
        implicitHeight: Math.max(avatar.height, buttons.height)

        Rectangle {
            id: avatar
            anchors.verticalCenter: parent.verticalCenter
            width: card.dp(44)
            height: card.dp(44)
            radius: width / 2
            color: Theme.withAlpha(card._accent, 0.2)

            Label {
                anchors.centerIn: parent
                visible: !picture.ready
                text: card.username.length > 0 ? card.username.charAt(0).toUpperCase() : ""
                color: card.textColor
                font.pixelSize: card.dp(18)
                font.bold: true
            }

            RoundPicture {
                id: picture
                anchors.fill: parent
                source: card.picture
            }
        }

        Column {
            anchors.left: avatar.right
            anchors.leftMargin: card.dp(12)
            anchors.right: buttons.left
            anchors.rightMargin: card.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: card.dp(2)

            Row {
                width: parent.width
                spacing: card.dp(6)

                Label {
                    width: Math.min(implicitWidth, parent.width - ageLabel.width - parent.spacing)
                    text: card.username
                    elide: Text.ElideRight
                    color: card.textColor
                    font.pixelSize: card.dp(14)
                    font.bold: true
                }

                Label {
                    id: ageLabel
                    visible: card.age.length > 0
                    text: card.age
                    color: card.secondaryColor
                    font.pixelSize: card.dp(12)
                }
            }

            Label {
                width: parent.width
                text: card.platform
                elide: Text.ElideRight
                color: card.secondaryColor
                font.pixelSize: card.dp(12)
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: card.dp(8)

            FilledButton {
                text: "Remove"
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                padding: card.dp(8)
                leftPadding: card.dp(14)
                rightPadding: card.dp(14)
                fill: "transparent"
                ink: card.textColor
                outline: Theme.withAlpha(card.textColor, 0.3)
                radius: card.dp(8)
                fontSize: Math.round(card.dp(13))
                fontWeight: Font.Bold
                Accessible.name: "Remove follow request from " + card.username
                onClicked: card.resolve(false)
            }

            FilledButton {
                text: "Accept"
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                padding: card.dp(8)
                leftPadding: card.dp(14)
                rightPadding: card.dp(14)
                fill: card._accent
                ink: Theme.inkOnDark
                radius: card.dp(8)
                fontSize: Math.round(card.dp(13))
                fontWeight: Font.Bold
                Accessible.name: "Accept follow request from " + card.username
                onClicked: card.resolve(true)
            }
        }
    }
}
