import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The community's settings page, opened from the chat's title: the profile (editable by the
// owner and admins), the invite link, the caller's entry points, join requests for the owner and
// admins, and the members section.
//
// The members section (CommunityMembersSection) gets the page's services, the community and the
// caller's role, and offers `memberCount` and `reload()`; one's own member row leaves.
Page {
    id: page

    objectName: "communitySettingsScreen"
    Accessible.name: "Community settings"

    property ServicesContextHolder services
    property string communityId
    property string communityName
    property var avatarUrl: null
    property var communitySlug: null
    property var profileId: null
    // The editor the page starts in once the caller's role allows it: "name" (the name field
    // takes the focus), "photo" (the picture is chosen) or "" for none.
    property string editing: ""

    // The profile was stored: the chat shows the new name.
    signal communityRenamed(string name)
    // This account left the community: whoever shows the page closes it and the chat, and shows
    // `message` where the person lands.
    signal communityLeft(string message)

    readonly property real columnWidth: Math.min(width - Ui.w(32), 560)
    readonly property int memberCount: membersSection.memberCount

    background: Rectangle { color: Theme.pageBackground }

    CommunitySettingsScreenState {
        id: settings
        services: page.services
        communityId: page.communityId
        communityName: page.communityName
        avatarUrl: page.avatarUrl ?? ""
        communitySlug: page.communitySlug ?? ""
        profileId: page.profileId
        onNotice: text => snackBar.show(text)
        onInviteLinkReady: link => {
            inviteSheet.link = link;
            inviteSheet.open();
        }
        onMembersChanged: {
            membersSection.reload();
        }
        onSaveFinished: stored => {
            if (stored)
                page.communityRenamed(settings.shownName);
        }
    }

    function _startEditing() {
        if (page.editing === "" || settings.isLoading || !settings.isAdmin)
            return;
        const part = page.editing;
        page.editing = "";
        if (part === "name")
            nameField.forceActiveFocus();
        else if (part === "photo")
            settings.pickAvatar();
    }
    Connections {
        target: settings
        function onRoleChanged() { page._startEditing(); }
        function onIsLoadingChanged() { page._startEditing(); }
    }

    // Back: a typed name or description is not dropped without asking.
    function leave() {
        if (settings.edited)
            discardDialog.open();
        else
            Routes.back(page.StackView.view);
    }

    DialogCard {
        id: discardDialog
        objectName: "settingsDiscardDialog"
        width: Math.min(parent ? parent.width - 40 : 320, 420)
        accessibleName: "Discard your changes?"

        contentItem: ColumnLayout {
            spacing: 14
            Label {
                Layout.fillWidth: true
                text: "Discard your changes?"
                color: Theme.ink
                font.bold: true
                font.pixelSize: 18
            }
            Label {
                Layout.fillWidth: true
                color: Theme.ink
                text: "The name and description you typed will not be saved if you leave now."
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ProfilePillButton {
                    objectName: "settingsDiscardCancel"
                    Layout.fillWidth: true
                    text: "Cancel"
                    onClicked: discardDialog.close()
                }
                ProfilePillButton {
                    objectName: "settingsDiscardYes"
                    Layout.fillWidth: true
                    text: "Yes, discard"
                    filled: true
                    onClicked: {
                        discardDialog.close();
                        Routes.back(page.StackView.view);
                    }
                }
            }
        }
    }

    // The community-wide controls; the options drawer opens their sheets through these.
    function showGroupPermissions() { controlsSheet.open(); }
    function showDisappearingMessages() { disappearingSheet.open(); }
    function showCommunityLock() { lockSheet.openSheet(); }

    ChannelControlsState {
        id: controls
        screen: settings
        onNotice: text => snackBar.show(text)
    }
    ChannelControlsSheet {
        id: controlsSheet
        controls: controls
    }
    DisappearingMessagesSheet {
        id: disappearingSheet
        controls: controls
    }
    CommunityLockSheet {
        id: lockSheet
        controls: controls
    }

    CommunityInviteSheet {
        id: inviteSheet
        onShareRequested: link => settings.shareInviteLink(link)
        onQrRequested: link => {
            qrSheet.link = link;
            qrSheet.open();
        }
    }
    CommunityQrSheet {
        id: qrSheet
    }
    JoinRequestsSheet {
        id: requestsSheet
        settingsState: settings
    }

    // The caller's own switches, seeded from what the page's load read.
    CommunityPersonalOptions {
        id: personal
        services: page.services
        communityId: page.communityId
        currentUserId: settings.currentUserId
        onNotice: text => snackBar.show(text)
        onReportSent: reportSheet.close()
    }
    Connections {
        target: settings
        function onDetailsChanged() {
            personal.reset(settings.isMuted, settings.isFavorite, settings.memeAutoplayEnabled);
        }
    }
    CommunityOptionsDrawer {
        id: optionsDrawer
        isFavorite: personal.isFavorite
        isAdmin: settings.isAdmin
        canEditControls: controls.canEditControls
        onFavoriteRequested: personal.toggleFavorite()
        onClearChatRequested: personal.clearChatForMe()
        onReportRequested: reportSheet.openEmpty()
        onDisappearingMessagesRequested: page.showDisappearingMessages()
        onLockRequested: page.showCommunityLock()
        onPermissionsRequested: page.showGroupPermissions()
        onMemberSearchRequested: membersSection.openSearch()
    }
    ReportGroupSheet {
        id: reportSheet
        busy: personal.isReporting
        onSubmitRequested: reason => personal.submitReport(reason)
    }

    header: ToolBar {
        height: Ui.h(56)
        background: Rectangle { color: Theme.pageBackground }
        IconButton {
            objectName: "settingsBackButton"
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(4)
            anchors.verticalCenter: parent.verticalCenter
            padding: 6
            size: Ui.w(24) + 12
            Accessible.name: "Back"
            enabled: page.StackView.view !== null
            contentItem: SettingsIcon { name: "back"; size: Ui.w(24); color: Theme.ink }
            onClicked: page.leave()
        }
        TextButton {
            id: saveButton
            objectName: "settingsSaveButton"
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(8)
            anchors.verticalCenter: parent.verticalCenter
            visible: settings.isAdmin
            enabled: !settings.isSaving
            text: settings.isSaving ? "Saving..." : "Save"
            ink: saveButton.enabled ? Theme.accent : Theme.inkMuted
            fontSize: Ui.sp(16)
            onClicked: settings.save()
        }
    }

    component SectionHeader: RowLayout {
        property alias title: heading.text
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(12)
        ReadingText {
            id: heading
            Layout.fillWidth: true
            color: Theme.ink
            font.pixelSize: Ui.sp(17)
            font.weight: Font.DemiBold
        }
    }

    component TopAction: FilledButton {
        id: action
        property string iconName
        padding: Ui.w(8)
        leftPadding: Ui.w(8) + 2
        rightPadding: Ui.w(8) + 2
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        fill: action.down ? Theme.divider : "transparent"
        radius: Ui.r(12)
        contentItem: ColumnLayout {
            spacing: Ui.h(4)
            opacity: action.enabled ? 1 : 0.5
            SettingsIcon {
                Layout.alignment: Qt.AlignHCenter
                name: action.iconName
                size: Ui.w(24)
                color: Theme.ink
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: action.text
                color: Theme.ink
                font.pixelSize: Ui.sp(12)
            }
        }
    }

    component EditField: TextField {
        id: field
        property string iconName
        Layout.fillWidth: true
        // Not being edited, a field shows the start of its text: a loaded text leaves the cursor
        // at its end, and a long description showed only its last words.
        onTextChanged: if (!activeFocus) cursorPosition = 0
        onActiveFocusChanged: if (!activeFocus) cursorPosition = 0
        leftPadding: Ui.w(44)
        color: enabled ? Theme.ink : Theme.inkMuted
        placeholderTextColor: Theme.inkMuted
        font.pixelSize: Ui.sp(15)
        background: Rectangle {
            radius: Ui.r(14)
            color: Theme.panelField
            SettingsIcon {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(14)
                anchors.verticalCenter: parent.verticalCenter
                name: field.iconName
                size: Ui.w(18)
                color: Theme.inkMuted
            }
        }
    }

    Flickable {
        id: flick
        objectName: "settingsList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + Ui.h(48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: Ui.h(8)
            width: page.columnWidth
            spacing: Ui.h(10)

            // The picture, with its edit badge for those who may change it.
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Ui.w(108)
                implicitHeight: Ui.w(108)
                Avatar {
                    objectName: "settingsAvatar"
                    anchors.fill: parent
                    size: Ui.w(108)
                    source: settings.avatarSource
                    letter: settings.avatarLetter
                    letterSize: Ui.sp(40)
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Community picture"
                }
                AbstractButton {
                    objectName: "pickAvatarButton"
                    anchors.fill: parent
                    enabled: settings.isAdmin
                    Accessible.name: "Change community picture"
                    onClicked: settings.pickAvatar()
                }
                Rectangle {
                    visible: settings.isAdmin
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: Ui.w(32)
                    height: width
                    radius: width / 2
                    color: Theme.accent
                    SettingsIcon { anchors.centerIn: parent; name: "edit"; size: Ui.w(16); color: Theme.inkOnDark }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: false
                Layout.maximumWidth: page.columnWidth
                spacing: Ui.w(6)
                ReadingText {
                    objectName: "settingsTitle"
                    Layout.maximumWidth: page.columnWidth - Ui.w(48)
                    text: settings.shownName
                    color: Theme.ink
                    font.pixelSize: Ui.sp(22)
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                SettingsIcon {
                    visible: settings.isVerified
                    name: "verified"
                    size: Ui.w(18)
                    color: Theme.accent
                }
                SettingsIcon {
                    visible: settings.isAdmin
                    name: "edit"
                    size: Ui.w(14)
                    color: Theme.inkMuted
                }
            }
            ReadingText {
                Layout.alignment: Qt.AlignHCenter
                visible: (page.communitySlug ?? "") !== ""
                text: page.communitySlug ?? ""
                color: Theme.inkMuted
                font.pixelSize: Ui.sp(13)
            }

            EditField {
                id: nameField
                objectName: "communityNameField"
                iconName: "edit"
                placeholderText: "Community name"
                Accessible.name: "Community name"
                enabled: settings.isAdmin
                text: settings.name
                onTextEdited: settings.name = text
            }
            // Three lines high, keeping the line breaks typed; a longer text scrolls inside.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: descriptionField.topPadding + descriptionField.bottomPadding
                    + 3 * Math.ceil(descriptionMetrics.lineSpacing)
                radius: Ui.r(14)
                color: Theme.panelField
                FontMetrics {
                    id: descriptionMetrics
                    font: descriptionField.font
                }
                SettingsIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: Ui.w(14)
                    anchors.top: parent.top
                    anchors.topMargin: descriptionField.topPadding
                        + (Math.ceil(descriptionMetrics.lineSpacing) - size) / 2
                    name: "chat"
                    size: Ui.w(18)
                    color: Theme.inkMuted
                }
                ScrollView {
                    id: descriptionScroll
                    anchors.fill: parent
                    clip: true
                    TextArea {
                        id: descriptionField
                        objectName: "communityDescriptionField"
                        placeholderText: "Bio / description"
                        Accessible.name: "Bio / description"
                        enabled: settings.isAdmin
                        text: settings.description
                        onTextChanged: if (text !== settings.description) settings.description = text
                        wrapMode: TextEdit.Wrap
                        leftPadding: Ui.w(44)
                        color: enabled ? Theme.ink : Theme.inkMuted
                        placeholderTextColor: Theme.inkMuted
                        font.pixelSize: Ui.sp(15)
                        background: null
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Ui.w(24)
                TopAction {
                    objectName: "searchAction"
                    text: "Search"
                    iconName: "search"
                    Accessible.name: text
                    onClicked: membersSection.openSearch()
                }
                TopAction {
                    objectName: "muteAction"
                    text: personal.isMuted ? "Muted" : "Mute"
                    iconName: personal.isMuted ? "bell_off" : "bell"
                    Accessible.name: text
                    onClicked: personal.toggleMute()
                }
                TopAction {
                    objectName: "optionsAction"
                    text: "Options"
                    iconName: "more"
                    Accessible.name: text
                    onClicked: optionsDrawer.open()
                }
            }

            SettingsRow {
                objectName: "inviteLinkRow"
                text: "Invite link"
                iconName: "link"
                subtitle: settings.builtInviteLink
                onClicked: settings.requestInviteLink()
            }
            SettingsRow {
                objectName: "peopleRow"
                text: "People"
                iconName: "groups"
                subtitle: "Admins, members and pending requests"
                onClicked: membersSection.openSearch()
            }
            SettingsRow {
                objectName: "channelControlsRow"
                text: "Channel controls"
                iconName: "chat"
                subtitle: "Public/private, posting and admin permissions"
                onClicked: page.showGroupPermissions()
            }
            MonetizationCard {
                controls: controls
                memberCount: page.memberCount
                onDashboardRequested: Routes.push(
                    page.StackView.view, Qt.resolvedUrl("../earnings/PartnerDashboardScreen.qml"),
                    { services: page.services, profileId: settings.currentUserId, isDark: Theme.isDark })
            }
            SettingsRow {
                objectName: "memeAutoplayRow"
                text: "Auto-play meme sounds"
                iconName: "volume"
                subtitle: "Play meme messages automatically in this community"
                rightPadding: memeSwitch.width + Ui.w(20)
                onClicked: personal.setMemeAutoplay(!personal.memeAutoplayEnabled)
                Switch {
                    id: memeSwitch
                    objectName: "memeAutoplaySwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: Ui.w(8)
                    anchors.verticalCenter: parent.verticalCenter
                    checked: personal.memeAutoplayEnabled
                    Accessible.name: "Auto-play meme sounds"
                    onToggled: {
                        personal.setMemeAutoplay(checked);
                        // The switch shows the stored choice, which may not have moved.
                        checked = Qt.binding(() => personal.memeAutoplayEnabled);
                    }
                }
            }
            CommunityLiteRow {
                onNotice: text => snackBar.show(text)
            }

            SectionHeader {
                title: "Join requests"
                ReadingText {
                    objectName: "memberCountLabel"
                    text: Ui.counted(page.memberCount, "member", "members")
                    color: Theme.inkMuted
                    font.pixelSize: Ui.sp(13)
                }
            }
            BusyIndicator {
                objectName: "joinRequestsLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: settings.isAdmin && settings.isLoading
                running: visible
                Accessible.name: "Loading join requests"
            }
            Repeater {
                model: settings.isAdmin && !settings.isLoading ? settings.joinRequests : null
                delegate: JoinRequestTile {
                    required property var model
                    required property int index
                    visible: index < 3
                    requestId: model.key
                    username: model.username
                    picture: model.picture
                    letter: model.letter
                    age: model.age
                    message: model.message
                    onApproveRequested: id => settings.acceptRequest(id)
                    onDeclineRequested: id => settings.rejectRequest(id)
                }
            }
            Button {
                objectName: "viewAllRequests"
                Layout.fillWidth: true
                visible: settings.isAdmin && !settings.isLoading && settings.joinRequests.count > 3
                text: "View all " + settings.joinRequests.count + " requests"
                Accessible.name: text
                onClicked: requestsSheet.open()
            }
            ReadingText {
                objectName: "noPendingRequests"
                Layout.fillWidth: true
                visible: settings.isAdmin && !settings.isLoading && settings.joinRequests.count === 0
                text: "No pending requests"
                color: Theme.inkMuted
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Ui.sp(14)
            }

            CommunityMembersSection {
                id: membersSection
                objectName: "membersSection"
                Layout.fillWidth: true
                services: page.services
                communityId: page.communityId
                profileId: page.profileId ?? ""
                myRole: settings.myRole
                onInviteRequested: settings.requestInviteLink()
                onLeftCommunity: text => {
                    const view = page.StackView.view;
                    page.communityLeft(text);
                    // The settings and the chat under them go, back to the app's first page,
                    // which tells; in a tab the tab closes instead and the shell tells.
                    if (view && view.depth > 1) {
                        view.pop(null);
                        Routes.tellTop(view, text);
                    }
                }
            }

            SharedContentSection {
                objectName: "sharedContentSection"
                Layout.fillWidth: true
                Layout.topMargin: Ui.h(12)
                services: page.services
                communityId: page.communityId
            }
        }
    }

    SnackBar {
        id: snackBar
        parent: page.Overlay.overlay
    }
}
