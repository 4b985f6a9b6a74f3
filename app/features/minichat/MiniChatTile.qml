import QtQuick
import QtQuick.Controls
import Korvantis

// One mini chat: the boxed card of the page's mini-chat strip (asCard) or the plain row of the
// "Mini Chat" filter list. The card shows unread only by its bold line; the row adds a red dot.
Item {
    id: tile

    property string username
    // The other participant's picture reference, "" when none.
    property string avatarUrl
    property string preview
    property bool hasUnread: false
    // Whether taps open the chat; without it the tile does not react to taps.
    property bool tappable: true
    property bool asCard: false

    signal tapped()
    signal longPressed()

    readonly property color _mainColor: Theme.text

    implicitWidth: 260
    implicitHeight: tile.asCard ? 82 : 80
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Mini chat with " + tile.username + (tile.hasUnread ? ", unread" : "")
    Accessible.description: tile.preview
    Accessible.onPressAction: if (tile.tappable) tile.tapped()

    Rectangle {
        id: box
        objectName: "miniChatCard"
        anchors.fill: parent
        visible: tile.asCard
        radius: 18
        color: Theme.miniTileBackground
        border.width: 1
        border.color: Theme.outlineFaint
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (tile.tappable)
                tile.tapped();
        }
        onPressAndHold: tile.longPressed()
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: tile.asCard ? 11 : 16
        anchors.right: parent.right
        anchors.rightMargin: tile.asCard ? 44 : 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        RingedAvatar {
            objectName: "miniChatAvatar"
            anchors.verticalCenter: parent.verticalCenter
            source: tile.avatarUrl
            fallbackIcon: "person"
            ringColor: tile._mainColor
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 60 - content.spacing - (dot.visible ? dot.width + content.spacing : 0)
            spacing: 3

            Label {
                objectName: "miniChatUsername"
                width: parent.width
                text: tile.username
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.bold: true
                color: tile._mainColor
            }

            Label {
                objectName: "miniChatPreview"
                width: parent.width
                text: tile.preview !== "" ? tile.preview : "Start a mini chat"
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: tile.hasUnread ? Font.Bold : Font.Medium
                color: tile.hasUnread ? Theme.text
                                      : Theme.isDark ? Theme.textGreyLight : Theme.textGreyDark
            }
        }

        Rectangle {
            id: dot
            objectName: "miniChatUnreadDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.hasUnread && !tile.asCard
            width: 9
            height: 9
            radius: 4.5
            color: Theme.badgeRed
        }
    }

    // The animation paints at its file's size (80 x 64), centred in its item and unscaled, so
    // the item keeps that size and is scaled down into the card's corner.
    Binding {
        target: cardAnimation
        property: "wanted"
        value: true
        when: tile.asCard
        restoreMode: Binding.RestoreNone
    }
    LoopingAnimation {
        id: cardAnimation
        objectName: "miniChatAnimation"
        visible: tile.asCard
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 6
        anchors.rightMargin: 8
        width: 80
        height: 64
        scale: 26 / 64
        transformOrigin: Item.TopRight
        // Loaded the first time it is wanted and kept: a source set back to "" makes the
        // player parse nothing and report it as broken JSON.
        property bool wanted: false
        source: wanted ? "qrc:/korvantis/assets/animations/minichat.json" : ""
        // Plays only while it can be seen and the program is in use: hidden, minimised or left
        // alone, it stays still.
        shown: visible && Window.visibility !== Window.Hidden
               && Window.visibility !== Window.Minimized && !UserActivity.resting
    }
}
