import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Korvantis

// The preview of one community for someone who may not belong to it yet: its picture, name,
// handle, member count, visibility, description and card, and the one action that fits the
// person's relation to it (open the chat, join, ask to join, withdraw the request, or wait out
// the rejoin delay).
// Opened as a shell tab it has no top bar and no "Not Now", never closes itself, and hands the
// chat to openCommunity(); pushed as a page it has a back arrow and replaces itself with the chat.
Page {
    id: screen

    objectName: "communityPreviewScreen"
    title: screen.communityName
    Accessible.name: screen.communityName !== "" ? screen.communityName : "Community"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string communityId
    property string communityName
    property var avatarUrl: null
    property var communitySlug: null
    property string description
    property int memberCount: 0
    property bool isPublic: true
    property var cardAsset: null
    property var profileId: null
    // Set by the shell's preview tab: the chat goes to openCommunity().
    property bool opensCommunityInShell: false

    // The community as a row: id, name, avatar_url, slug, description, member_count,
    // is_public (as the opener gave it), card_asset.
    signal openCommunity(var community)

    readonly property alias previewState: state
    readonly property color _accent: Theme.communityAccent
    readonly property string _avatarSource: SafeImages.safeImageProvider(screen.avatarUrl)
    readonly property string _cardArt: SafeImages.assetImage(screen.cardAsset)
    // The software renderer draws no masks: the card keeps its square corners there.
    readonly property bool _effects: GraphicsInfo.api !== GraphicsInfo.Software

    function _text(value) {
        return value === undefined || value === null ? "" : String(value);
    }

    function _openCommunity() {
        const row = {
            id: screen.communityId,
            name: screen.communityName,
            avatar_url: screen.avatarUrl,
            slug: screen.communitySlug,
            description: screen.description,
            member_count: screen.memberCount,
            is_public: screen.isPublic,
            card_asset: screen.cardAsset
        };
        if (screen.opensCommunityInShell) {
            screen.openCommunity(row);
            return;
        }
        Routes.replace(screen.StackView.view, screen, Qt.resolvedUrl("../chat/screen/CommunityMessagesScreen.qml"), {
            services: screen.services,
            communityName: screen.communityName,
            memberCount: screen.memberCount,
            communityId: screen.communityId,
            communitySlug: screen.communitySlug,
            avatarUrl: screen.avatarUrl,
            cardAsset: screen.cardAsset,
            profileId: screen.profileId
        }, Routes.fromRight, 300, Easing.OutCubic);
    }

    function _close() {
        if (screen.opensCommunityInShell)
            return;
        const view = screen.StackView.view;
        if (view && view.depth > 1)
            view.pop();
    }

    background: Rectangle {
        color: Theme.pageBackground
    }

    CommunityPreviewScreenState {
        id: state
        services: screen.services
        communityId: screen.communityId
        profileId: screen._text(screen.profileId)
        givenIsPublic: screen.isPublic
        isDesktopTab: screen.opensCommunityInShell
        onErrorRaised: (title, message) => errorDialog.show(title, message)
        onNotice: text => snackBar.show(text)
        onChatRequested: screen._openCommunity()
        onCloseRequested: screen._close()
    }

    header: Item {
        visible: !screen.opensCommunityInShell
        implicitHeight: visible ? 56 : 0

        IconButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            padding: 6
            hoverTint: Theme.text
            Accessible.name: "Back"
            onClicked: screen._close()
            contentItem: PathIcon {
                path: Icons.back
                size: 24
                color: Theme.text
            }
        }
    }

    BusyIndicator {
        objectName: "previewLoading"
        anchors.centerIn: parent
        visible: state.isLoading
        running: visible
        palette.dark: screen._accent
        Accessible.name: "Loading"
    }

    Flickable {
        id: body
        objectName: "previewBody"
        anchors.fill: parent
        visible: !state.isLoading
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20
            y: 24
            width: body.width - 40
            spacing: 12

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 120
                implicitHeight: 120

                Avatar {
                    id: avatar
                    anchors.fill: parent
                    size: 120
                    source: screen._avatarSource
                    iconPath: Icons.groups
                    iconSize: 56
                    discColor: Theme.panelField
                    inkColor: Theme.inkMuted
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Community picture"
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 1
                    border.color: screen._avatarSource !== "" && !avatar.showsPicture
                                  ? screen._accent : Theme.divider
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: false
                Layout.maximumWidth: column.width
                spacing: 6

                Label {
                    objectName: "previewName"
                    Layout.maximumWidth: column.width - (verifiedBadge.visible ? 30 : 0)
                    text: screen.communityName
                    color: Theme.text
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                PathIcon {
                    id: verifiedBadge
                    objectName: "previewVerified"
                    visible: state.isVerified
                    path: Icons.verified
                    size: 22
                    color: screen._accent
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Verified"
                }
            }

            Label {
                objectName: "previewHandle"
                Layout.alignment: Qt.AlignHCenter
                text: screen._text(screen.communitySlug) !== "" ? screen._text(screen.communitySlug)
                                                               : "community"
                color: screen._accent
                font.pixelSize: 15
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                spacing: 10

                Chip {
                    objectName: "previewMembers"
                    iconPath: Icons.groups
                    iconColor: Theme.inkMuted
                    label: state.compactMembers(screen.memberCount) + " Members"
                }
                Chip {
                    objectName: "previewVisibility"
                    iconPath: state.isPublic ? Icons.world : Icons.lock
                    iconColor: state.isPublic ? Theme.publicMark : Theme.privateMark
                    label: state.isPublic ? "Public" : "Private"
                }
            }

            Rectangle {
                objectName: "previewAbout"
                visible: screen.description.trim() !== ""
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: aboutColumn.implicitHeight + 32
                radius: 14
                color: Theme.panelBackground
                border.width: 1
                border.color: Theme.divider

                Column {
                    id: aboutColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Label {
                        text: "About Community"
                        color: Theme.text
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                    Label {
                        objectName: "previewDescription"
                        width: parent.width
                        text: screen.description.trim()
                        color: Theme.textSecondary
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }

            Item {
                objectName: "previewCard"
                visible: screen._cardArt !== ""
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? 200 : 0
                Layout.topMargin: 8
                Accessible.role: Accessible.Graphic
                Accessible.name: "Community card"

                Image {
                    id: cardPicture
                    anchors.fill: parent
                    source: screen._cardArt
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: !screen._effects
                }
                Rectangle {
                    id: cardShape
                    anchors.fill: parent
                    radius: 16
                    visible: false
                }
                OpacityMask {
                    anchors.fill: parent
                    visible: screen._effects
                    source: cardPicture
                    maskSource: cardShape
                }
            }
        }
    }

    footer: Rectangle {
        visible: !state.isLoading
        implicitHeight: visible ? actions.implicitHeight + 32 : 0
        color: Theme.pageBackground

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }

        RowLayout {
            id: actions
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 12

            // Member: one way in.
            PreviewButton {
                objectName: "openCommunityButton"
                visible: state.isMember
                Layout.fillWidth: true
                fill: screen._accent
                text: "Open Community"
                onClicked: screen._openCommunity()
            }

            // Pending: withdraw, or wait.
            PreviewButton {
                objectName: "cancelRequestButton"
                visible: !state.isMember && state.hasPendingRequest
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                outline: Theme.divider
                ink: Theme.text
                text: "Cancel Request"
                onClicked: state.cancelRequest()
            }
            PreviewButton {
                objectName: "pendingApprovalButton"
                visible: !state.isMember && state.hasPendingRequest
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: false
                fill: screen._accent
                labelOpacity: 0.5
                text: "Pending Approval"
            }

            // Open or in the rejoin delay.
            PreviewButton {
                objectName: "notNowButton"
                visible: !state.isMember && !state.hasPendingRequest && !screen.opensCommunityInShell
                Layout.preferredWidth: 120
                outline: Theme.divider
                ink: Theme.text
                text: "Not Now"
                onClicked: screen._close()
            }
            PreviewButton {
                objectName: "joinButton"
                visible: !state.isMember && !state.hasPendingRequest
                Layout.fillWidth: true
                enabled: !state.isJoining && !state.inCooldown
                fill: screen._accent
                busy: state.isJoining
                ink: state.inCooldown ? Theme.text : Theme.inkOnDark
                labelOpacity: state.inCooldown ? 0.45 : 1
                text: state.inCooldown ? "Rejoin in " + state.cooldownText
                      : state.isPublic ? "Join Community" : "Request to Join"
                onClicked: state.join()
            }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "previewSnackBar"
        // Above Cancel Request, which a person may want right after the request is sent.
        bottomRoom: screen.footer ? screen.footer.height : 0
    }

    // "Error" or "Status Error": the message in a scrolling area and "OK".
    DialogCard {
        id: errorDialog
        objectName: "previewErrorDialog"

        property string title
        property string message

        function show(title, text) {
            errorDialog.title = title;
            errorDialog.message = text;
            errorDialog.open();
        }

        maxWidth: 400
        radius: 12
        fill: Theme.snackBackground
        bottomPadding: 0
        accessibleName: title

        contentItem: ColumnLayout {
            spacing: 20
            Label {
                objectName: "previewErrorTitle"
                Layout.fillWidth: true
                text: errorDialog.title
                color: Theme.inkOnDark
                wrapMode: Text.Wrap
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            ScrollView {
                Layout.fillWidth: true
                implicitHeight: Math.min(contentHeight, 240)
                clip: true
                Label {
                    objectName: "previewErrorMessage"
                    width: errorDialog.availableWidth
                    text: errorDialog.message
                    color: Theme.inkOnDark
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: 52
                Button {
                    objectName: "previewErrorOk"
                    anchors.right: parent.right
                    anchors.rightMargin: -8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "OK"
                    flat: true
                    Accessible.name: "OK"
                    palette.buttonText: Theme.snackAction
                    onClicked: errorDialog.close()
                }
            }
        }
    }

    // A small rounded chip: an icon and a text.
    component Chip: Rectangle {
        id: chip

        property string iconPath
        property color iconColor
        property string label

        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: 34
        radius: 17
        color: Theme.panelField
        Accessible.role: Accessible.StaticText
        Accessible.name: chip.label

        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            PathIcon {
                anchors.verticalCenter: parent.verticalCenter
                path: chip.iconPath
                size: 16
                color: chip.iconColor
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                color: Theme.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }

    // A bottom-bar button 54 high: filled in a colour (`fill`), or outlined (`outline`).
    component PreviewButton: FilledButton {
        id: button

        property real labelOpacity: 1
        property bool busy: false

        fill: "transparent"
        ink: Theme.inkOnDark
        radius: 14
        implicitHeight: 54
        Layout.preferredHeight: 54
        Accessible.name: busy ? "Joining" : text
        // Qt Quick reports no disabled state to screen readers: a button that cannot be used
        // (the rejoin countdown) is read as the text it shows, not as a button that answers.
        Accessible.role: enabled || busy ? Accessible.Button : Accessible.StaticText
        // The kit fades every disabled body; here a busy (joining) one stays solid under its
        // spinner and a waiting one fades less.
        background: Rectangle {
            radius: button.radius
            color: button.fill
            opacity: button.fill.a > 0 && !button.enabled && !button.busy ? 0.55 : 1
            border.width: button.outlineWidth
            border.color: button.outline
        }
        contentItem: Label {
            visible: !button.busy
            text: button.text
            color: button.ink
            opacity: button.labelOpacity
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            font.weight: Font.Bold
        }

        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            width: 26
            height: 26
            palette.dark: Theme.inkOnDark
            Accessible.ignored: true
        }
    }
}
