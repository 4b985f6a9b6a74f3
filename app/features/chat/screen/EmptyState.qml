import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The community's welcome card at the start of its history: its picture, name and card
// picture, a welcome line and its shortcuts. "Invite Link" fetches the community's invite link
// and offers to copy it or show it as a QR code; "Change Name" and "Change Photo" open the
// community's editors and are shown only to those who may edit it.
Item {
    id: card

    objectName: "chatEmptyState"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The chat it starts: the community's name, pictures and id and the caller's role, where
    // they are not given one by one.
    property var chat: null
    property string communityName: chat ? chat.communityName : ""
    property var avatarUrl: chat ? chat.avatarUrl : null
    property var cardAsset: chat ? chat.cardAsset : null
    property string communityId: chat ? chat.communityId : ""
    // The chat's base background colour (the invite sheet's).
    property color baseColor: Theme.pageBackground

    // The caller may edit the community's name and picture (its owner and admins).
    property bool canEdit: chat !== null && chat.permission !== null
                           && (chat.permission.myRole === "owner"
                               || chat.permission.myRole === "admin")

    // A text for the chat's snack bar, shown for durationMs (0: the bar's own time).
    signal snackRequested(string text, int durationMs)
    // The community's editor of its "name" or its "photo" is wanted.
    signal editRequested(string part)

    readonly property url _avatar: BubbleRules.loadable(String(avatarUrl ?? "").trim(), false)
    readonly property string _cardArt: SafeImages.assetImage(cardAsset)
    readonly property color _placeholder: Theme.chatAvatarDisc
    readonly property color _ink: Theme.ink
    // What the sheets made here hang on: the pane of the wide shell they open in, else the
    // window's overlay; either outlives this card.
    function _host() {
        return LayoutMetrics.paneOf(card) ?? card.Overlay.overlay;
    }

    // Shows the link as a QR code; an empty link gets a note instead.
    function showInviteQr(link) {
        if (String(link).trim() === "") {
            card.snackRequested("Invite link is not available yet.", 4000);
            return;
        }
        qrDialog.createObject(card._host(), { link: link }).open();
    }

    implicitHeight: column.implicitHeight + 40 + 24

    InviteLink {
        id: inviteLink
        services: card.services
        communityId: card.communityId
        onLinkReady: (link) => inviteSheet.createObject(card._host(), {
            link: link, baseColor: card.baseColor }).open()
    }

    Component {
        id: inviteSheet
        InviteSheet {
            onShareRequested: (link) => {
                inviteLink.copyToClipboard(link);
                card.snackRequested("Invite link copied to clipboard.", 0);
            }
            onQrRequested: (link) => card.showInviteQr(link)
        }
    }
    Component {
        id: qrDialog
        InviteQrDialog {}
    }

    component SoftButton: FilledButton {
        id: soft
        property color accent
        property string glyph
        objectName: "softButton_" + text
        implicitHeight: 36
        leftPadding: 14
        rightPadding: 14
        fill: Theme.emptyStateCard
        outline: Theme.withAlpha(accent, 0.55)
        contentItem: Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: soft.glyph
                color: soft.accent
                font.pixelSize: 18
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: soft.text
                color: Theme.inkOnDark
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    ColumnLayout {
        id: column
        x: 22
        y: 40
        width: parent.width - 44
        spacing: 0

        Rectangle {
            objectName: "communityPicture"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 86
            Layout.preferredHeight: 86
            radius: 43
            color: card._placeholder
            border.width: 2
            border.color: Theme.emptyStateBorder

            Text {
                objectName: "communityInitial"
                anchors.centerIn: parent
                // The picture's stand-in: the name under it says it.
                Accessible.ignored: true
                visible: !picture.ready
                text: card.communityName.length > 0 ? card.communityName.charAt(0).toUpperCase()
                                                    : "C"
                font.family: "Oswald"
                font.bold: true
                font.pixelSize: 30
                color: card._ink
            }
            // A clip cuts square: the picture draws its own disc inside the ring.
            RoundPicture {
                id: picture
                objectName: "communityPictureDisc"
                anchors.fill: parent
                anchors.margins: 2
                source: card._avatar
            }
        }

        ReadingText {
            Layout.topMargin: 14
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.bottomMargin: 16
            text: card.communityName
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: card._ink
        }

        Image {
            objectName: "cardPicture"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            Layout.preferredHeight: 120
            visible: card._cardArt !== "" && status !== Image.Error
            source: card._cardArt
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: 400
            sourceSize.height: 240
        }

        ReadingText {
            Layout.topMargin: 26
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Welcome to the community"
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: 22
            color: card._ink
        }
        ReadingText {
            Layout.topMargin: 5
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Group startup tools"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.chatTextMuted
        }

        // The shortcuts on one centred line when they fit, else "Invite Link" centred on a line
        // of its own.
        Column {
            id: shortcuts
            readonly property bool oneLine: (card.canEdit ? changeName.implicitWidth
                                                            + changePhoto.implicitWidth
                                                            + 2 * spacing : 0)
                                            + inviteInline.implicitWidth <= column.width
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter
            spacing: 9
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 9
                SoftButton {
                    id: changeName
                    visible: card.canEdit
                    text: "Change Name"
                    accent: Theme.emptyStateNameAccent
                    glyph: "\u25cf"
                    onClicked: card.editRequested("name")
                }
                SoftButton {
                    id: changePhoto
                    visible: card.canEdit
                    text: "Change Photo"
                    accent: Theme.emptyStatePhotoAccent
                    glyph: "\u25a2"
                    onClicked: card.editRequested("photo")
                }
                SoftButton {
                    id: inviteInline
                    visible: shortcuts.oneLine
                    objectName: shortcuts.oneLine ? "softButton_Invite Link" : ""
                    text: "Invite Link"
                    accent: Theme.emptyStateInviteAccent
                    glyph: "\u25b2"
                    onClicked: inviteLink.request()
                }
            }
            SoftButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !shortcuts.oneLine
                objectName: shortcuts.oneLine ? "" : "softButton_Invite Link"
                text: "Invite Link"
                accent: Theme.emptyStateInviteAccent
                glyph: "\u25b2"
                onClicked: inviteLink.request()
            }
        }
    }
}
