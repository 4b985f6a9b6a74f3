import QtQuick
import QtQuick.Controls
import Korvantis

// The controls over the player, chosen by the drop's kind: browse drops get "Next" at the top
// right (with more than one entry), text and link drops "Reply" at the bottom right, every
// other kind the top row ("Next", close) and the bottom column ("Caption", "Reply"); link drops
// of a media kind also get the link button.
Item {
    id: root

    required property MomentWatchController controller
    required property var current
    readonly property bool simple: current.simpleChrome === true
    readonly property bool textOrLink: current.textOrLink === true
    readonly property string inDropTitle: current.inDropTitle || ""

    signal captionRequested()
    signal linkRequested(var link)
    signal replyRequested()

    component ChromeText: Text {
        color: Theme.inkOnDark
        font.family: "Poppins"
    }

    component ShadowAction: AbstractButton {
        id: action
        property string label
        property string iconName
        leftPadding: 4
        rightPadding: 4
        topPadding: 8
        bottomPadding: 8
        Accessible.name: label
        contentItem: Row {
            spacing: 7
            ChromeText {
                anchors.verticalCenter: parent.verticalCenter
                text: action.label
                font.pixelSize: 15
                font.weight: Font.Black
                style: Text.Raised
                styleColor: Theme.scrimSheet
            }
            Item {
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
                MomentIcon { visible: action.iconName === "next"; name: "next"; size: 22 }
                ContentIcon { visible: action.iconName === "reply"; name: "reply"; size: 22 }
            }
        }
    }

    // Browse drops.
    ShadowAction {
        objectName: "momentBrowseNext"
        visible: root.simple && !root.textOrLink && root.controller.count > 1
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 18
        label: "Next"
        iconName: "next"
        onClicked: root.controller.next()
    }

    // Text and link drops.
    ShadowAction {
        objectName: "momentTextReply"
        visible: root.simple && root.textOrLink
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 18
        label: "Reply"
        iconName: "reply"
        onClicked: root.replyRequested()
    }

    // Every other kind: the top row.
    Row {
        visible: !root.simple
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: 8
        IconButton {
            objectName: "momentTopNext"
            padding: 6
            // No body: as big as its label.
            size: 0
            Accessible.name: "Next"
            contentItem: Row {
                spacing: 6
                MomentIcon { name: "next"; size: 18; anchors.verticalCenter: parent.verticalCenter }
                ChromeText {
                    text: "Next"
                    font.pixelSize: 13
                    font.weight: Font.ExtraBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: root.controller.next()
        }
        Item { width: parent.width - 2 * 64 - 24; height: 1 }
        IconButton {
            objectName: "momentTopClose"
            padding: 6
            size: 36
            Accessible.name: "Close the viewer"
            contentItem: MomentIcon { name: "close" }
            onClicked: root.controller.requestClose()
        }
    }

    // Every other kind: the bottom column, above a video's seek bar, time and speed.
    Column {
        visible: !root.simple
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.bottomMargin: root.current.video === true ? 96 : 18
        spacing: 8

        // As wide as its row: a button across the player would lie on the video's own tap area.
        AbstractButton {
            objectName: "momentCaption"
            visible: root.inDropTitle !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            height: 36
            Accessible.name: "Caption"
            contentItem: Row {
                spacing: 6
                ChromeText {
                    text: "Caption"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }
                MomentIcon { name: "chevron_up"; size: 20; anchors.verticalCenter: parent.verticalCenter }
            }
            onClicked: root.captionRequested()
        }

        AbstractButton {
            objectName: "momentReplyPill"
            anchors.right: parent.right
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            Accessible.name: "Reply"
            background: Rectangle {
                radius: height / 2
                color: Theme.momentChromeButton
                border.color: Theme.onDarkBorder
            }
            contentItem: Row {
                spacing: 6
                ContentIcon { name: "reply"; size: 16; anchors.verticalCenter: parent.verticalCenter }
                ChromeText {
                    text: "Reply"
                    font.pixelSize: 13
                    font.weight: Font.ExtraBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: root.replyRequested()
        }
    }

    // Link drops of a media kind: the link button.
    AbstractButton {
        objectName: "momentLinkButton"
        visible: root.current.isLink === true && !root.textOrLink
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 110
        width: Math.min(implicitWidth, root.width - 32)
        leftPadding: 14
        rightPadding: 14
        topPadding: 10
        bottomPadding: 10
        readonly property string title: (root.current.linkData || {}).title || "Open Link"
        Accessible.role: Accessible.Link
        Accessible.name: title
        background: Rectangle {
            radius: 30
            color: Theme.momentChromeBadge
            border.color: Theme.onDarkBorder
        }
        contentItem: Row {
            spacing: 6
            MomentIcon { name: "link"; size: 18; anchors.verticalCenter: parent.verticalCenter }
            ChromeText {
                text: parent.parent.title
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: root.linkRequested(root.current.linkData || ({}))
    }
}
