pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Korvantis

// The user's own profile and settings: the header (banner, photo, name, privacy, counts, bio,
// song), the account tiles and the navigation style. Picking a style changes navStyle, which the
// opener follows through navStyleChanged; a new photo or banner is reported through
// accountValueChanged so the opener's account map shows it.
Page {
    id: screen

    objectName: "settingsScreen"
    Accessible.name: "Settings"

    property ServicesContextHolder services
    property var account: null
    property int navStyle: NavBarStyle.Feather

    signal accountValueChanged(string key, string value)

    // What to reload when a page opened from here closes.
    property string _returning

    background: Rectangle { color: Theme.settingsPage }

    SettingsScreenState {
        id: settings
        services: screen.services
        account: screen.account ?? {}
        onAccountValueChanged: (key, value) => screen.accountValueChanged(key, value)
        onNotice: text => snackBar.show(text)
        onSignedOut: screen._showLogin()
    }

    // Pages open over the page that shows this; in a tab, over the tab.
    function _openPage(url, properties, returning) {
        const component = Qt.createComponent(url);
        if (component.status !== Component.Ready)
            return null;
        screen._returning = returning ?? "";
        const values = Object.assign({ services: screen.services }, properties ?? {});
        const view = screen.StackView.view;
        if (view)
            return Routes.push(view, component, values);
        if (localPages.depth === 0)
            localPages._keys.remember();
        return localPages.push(component, values);
    }

    function _pageClosed() {
        const returning = screen._returning;
        screen._returning = "";
        if (returning === "counts")
            settings.loadCounts();
        else if (returning === "profile")
            settings.refreshProfileAppearance();
    }

    StackView.onActivated: _pageClosed()
    // A page that covered this one (the inbox, the wizard) may have changed the counts: a request
    // accepted, a community created. Read them again when this shows again.
    onVisibleChanged: {
        if (visible)
            settings.loadCounts();
    }

    function _openFollowList(showFollowing: bool) {
        if (settings.profileId === "")
            return;
        _openPage(Qt.resolvedUrl("FollowListScreen.qml"),
                  { profileId: settings.profileId, initialTab: showFollowing ? "following" : "followers" },
                  "counts");
    }

    function _editBio() {
        if (settings.profileId !== "")
            _openPage(Qt.resolvedUrl("BioEditorScreen.qml"), { profileId: settings.profileId }, "profile");
    }

    function _manageLinks() {
        if (settings.profileId !== "")
            _openPage(Qt.resolvedUrl("ProfileLinksScreen.qml"), { profileId: settings.profileId });
    }

    function _addMusic() {
        if (settings.profileId !== "")
            musicPicker.open();
    }

    // The stack the shell itself is on: sign-out replaces everything on it with the sign-in.
    function _rootStack() {
        if (screen.StackView.view)
            return screen.StackView.view;
        for (let item = screen.parent; item; item = item.parent) {
            if (item instanceof StackView)
                return item;
        }
        return null;
    }

    function _showLogin() {
        Routes.replace(_rootStack(), null, Qt.resolvedUrl("../signin/LauncherLoginScreen.qml"),
                       { services: screen.services });
    }

    // Made at the first play, so a page without a song opens no audio device.
    property MediaPlayer player: null
    readonly property bool _songPlaying: player !== null && player.playbackState === MediaPlayer.PlayingState

    function _toggleSong() {
        const address = settings.songPreviewUrl;
        if (address === "")
            return;
        if (_songPlaying) {
            player.pause();
            return;
        }
        if (player === null)
            player = playerComponent.createObject(screen);
        player.stop();
        player.source = address;
        player.play();
    }

    Component.onDestruction: MediaPlayers.retire(player)

    Component {
        id: playerComponent
        MediaPlayer {
            audioOutput: AudioOutput {}
        }
    }

    Flickable {
        id: page
        anchors.fill: parent
        // Hidden under a page opened over it once that page is in: it draws nothing, takes no
        // input and is not reported to screen readers as showing.
        visible: localPages.depth === 0 || localPages.busy
        contentHeight: content.implicitHeight + 40
        clip: true
        // The page's own fade-in; the route that brings it in keeps its own entrance.
        NumberAnimation on opacity { from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: page.width
            spacing: 0

            SettingsHeader {
                Layout.fillWidth: true
                bannerUrl: settings.bannerUrl
                avatarUrl: settings.avatarUrl
                uploadingBanner: settings.uploadingBanner
                uploadingAvatar: settings.uploadingAvatar
                canGoBack: screen.StackView.view !== null && screen.StackView.index > 0
                onBackClicked: Routes.back(screen.StackView.view)
                onPhotoClicked: avatarOptions.open()
                onBannerClicked: settings.pickBanner()
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                spacing: 8

                Button {
                    objectName: "changePhotoButton"
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    text: "Change Photo"
                    Accessible.name: "Change Photo"
                    onClicked: settings.pickAvatar()
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6
                    ProfileGlyph {
                        name: settings.isPrivate ? "lock" : "globe"
                        size: 16
                        color: Theme.textSecondary
                    }
                    ProfileGlyph {
                        objectName: "partnerBadge"
                        visible: settings.showPartnerBadge
                        name: "verified"
                        size: 18
                        color: Theme.royalBlue
                    }
                    Label {
                        objectName: "settingsUsername"
                        text: "@" + (settings.username !== "" ? settings.username : "username")
                        color: Theme.inkStrong
                        font.family: "Oswald"
                        font.pixelSize: 22
                        font.weight: Font.Bold
                    }
                    IconButton {
                        objectName: "renameButton"
                        Accessible.name: "Change username"
                        padding: 6
                        size: 30
                        contentItem: ProfileGlyph { name: "edit"; size: 18; color: Theme.textSecondary }
                        onClicked: {
                            nameField.text = settings.username;
                            nameField.typed = false;
                            renameDialog.open();
                        }
                    }
                }

                Label {
                    objectName: "privacyCaption"
                    Layout.alignment: Qt.AlignHCenter
                    text: settings.isPrivate ? "Private account" : "Public account"
                    color: Theme.textSecondary
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 28
                    Repeater {
                        model: [
                            { key: "followers", value: settings.followersCount,
                              label: Ui.noun(settings.followersCount, "follower", "followers") },
                            { key: "following", value: settings.followingCount,
                              label: "following" },
                            { key: "communities", value: settings.communitiesCount,
                              label: Ui.noun(settings.communitiesCount, "community",
                                             "communities") }
                        ]
                        AbstractButton {
                            id: stat
                            required property var modelData
                            objectName: "count_" + modelData.key
                            Accessible.name: modelData.value + " " + modelData.label
                            padding: 6
                            contentItem: Column {
                                spacing: 2
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: String(stat.modelData.value)
                                    color: Theme.inkStrong
                                    font.family: "Poppins"
                                    font.pixelSize: 16
                                    font.weight: Font.ExtraBold
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: stat.modelData.label
                                    color: Theme.textSecondary
                                    font.family: "Poppins"
                                    font.pixelSize: 12
                                }
                            }
                            background: Rectangle {
                                radius: 8
                                color: stat.down ? Theme.settingsDivider : "transparent"
                            }
                            onClicked: {
                                if (modelData.key !== "communities")
                                    screen._openFollowList(modelData.key === "following");
                            }
                        }
                    }
                }

                BioText {
                    objectName: "settingsBio"
                    Layout.fillWidth: true
                    visible: settings.bio.trim() !== ""
                    look: "settings"
                    text: settings.bio
                    color: Theme.inkStrong
                }

                Rectangle {
                    objectName: "songPill"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 320
                    visible: settings.hasSong
                    implicitWidth: songRow.implicitWidth + 16
                    implicitHeight: 44
                    radius: 22
                    color: Theme.panelSurface
                    border.color: Theme.settingsDivider

                    RowLayout {
                        id: songRow
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        spacing: 8
                        Avatar {
                            size: 32
                            source: settings.songCoverUrl
                            iconPath: musicIcon.path
                            discColor: Theme.withAlpha(Theme.settingsMusic, 0.15)
                            inkColor: Theme.settingsMusic
                        }
                        ProfileGlyph {
                            id: musicIcon
                            visible: false
                            name: "music"
                        }
                        Label {
                            objectName: "songTitle"
                            Layout.fillWidth: true
                            Layout.maximumWidth: 220
                            text: settings.songTitle
                            color: Theme.inkStrong
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        RoundButton {
                            id: playButton
                            objectName: "songPlayButton"
                            implicitWidth: 32
                            implicitHeight: 32
                            padding: 6
                            readonly property bool playing: screen._songPlaying
                            Accessible.name: playing ? "Pause" : "Play"
                            contentItem: ProfileGlyph {
                                name: playButton.playing ? "pause" : "play"
                                size: 18
                                color: Theme.settingsMusic
                            }
                            onClicked: screen._toggleSong()
                        }
                    }
                }

                Label {
                    Layout.topMargin: 16
                    text: "Account".toUpperCase()
                    color: Theme.settingsLabel
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 1.2
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: tiles.implicitHeight
                    radius: 20
                    color: Theme.panelSurface
                    clip: true

                    ColumnLayout {
                        id: tiles
                        width: parent.width
                        spacing: 0

                        SettingsToggleTile {
                            Layout.fillWidth: true
                            iconName: settings.isPrivate ? "lock" : "globe"
                            accentColor: settings.isPrivate ? Theme.brandCoral : Theme.leafGreen
                            title: "Private Account"
                            subtitle: "Only approved followers can see your content"
                            value: settings.isPrivate
                            busy: settings.savingPrivacy
                            onToggled: value => settings.togglePrivacy(value)
                        }
                        // The theme: the header's switch is on the home page, out of reach from here.
                        SettingsToggleTile {
                            Layout.fillWidth: true
                            switchName: "themeSwitch"
                            iconName: Theme.isDark ? "dark_mode" : "light_mode"
                            accentColor: Theme.brandIndigo
                            title: "Dark Theme"
                            subtitle: "Switch between the dark and the light look"
                            value: Theme.isDark
                            onToggled: ThemeNotifier.toggle()
                        }
                        Repeater {
                            model: [
                                { name: "addBioTile", icon: "note_edit", accent: Theme.brandIndigo, title: "Add bio", subtitle: "Tell people about yourself" },
                                { name: "addLinksTile", icon: "link", accent: Theme.brandIndigo, title: "Add links", subtitle: "Add up to 12 links to your profile" },
                                { name: "addMusicTile", icon: "music", accent: Theme.settingsMusic, title: "Add music", subtitle: "Choose a song for your profile" },
                                { name: "inviteTile", icon: "person_add", accent: Theme.settingsInvite, title: "Invite a Friend", subtitle: "Share your invite link and earn rewards" },
                                { name: "helpCentreTile", icon: "support", accent: Theme.settingsHelp, title: "Velto Help Centre", subtitle: "Get help, report issues, request support" },
                                { name: "logOutTile", icon: "logout", accent: Theme.brandCoral, title: "Log out", subtitle: "Remove this linked account from this device" }
                            ]
                            ColumnLayout {
                                id: tileRow
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 0
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 68
                                    Layout.preferredHeight: 1
                                    color: Theme.settingsDivider
                                }
                                SettingsTile {
                                    Layout.fillWidth: true
                                    objectName: tileRow.modelData.name
                                    iconName: tileRow.modelData.icon
                                    accentColor: tileRow.modelData.accent
                                    title: tileRow.modelData.title
                                    subtitle: tileRow.modelData.subtitle
                                    onClicked: screen._tileClicked(tileRow.modelData.name)
                                }
                            }
                        }
                    }
                }

                Label {
                    Layout.topMargin: 16
                    text: "Navigation Style".toUpperCase()
                    color: Theme.settingsLabel
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 1.2
                }
                Label {
                    text: "Choose how the bottom navigation bar looks"
                    color: Theme.textSecondary
                }
                Repeater {
                    model: [
                        { title: "Arc", kind: "arc", style: NavBarStyle.Arc, subtitle: "Floating circular arc with animated icons" },
                        { title: "Straight", kind: "straight", style: NavBarStyle.Straight, subtitle: "Thin flat bar • side-by-side icons • minimal & clean" },
                        { title: "Feather", kind: "feather", style: NavBarStyle.Feather, subtitle: "Soft feather texture with contrasting icon tones" }
                    ]
                    NavStyleCard {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.bottomMargin: 4
                        objectName: "navStyle" + modelData.title
                        title: modelData.title
                        subtitle: modelData.subtitle
                        kind: modelData.kind
                        selected: screen.navStyle === modelData.style
                        onClicked: {
                            // A click on the chosen card reports the same style again.
                            if (screen.navStyle === modelData.style)
                                screen.navStyleChanged();
                            else
                                screen.navStyle = modelData.style;
                        }
                    }
                }
            }
        }
    }

    function _tileClicked(name: string) {
        if (name === "addBioTile")
            _editBio();
        else if (name === "addLinksTile")
            _manageLinks();
        else if (name === "addMusicTile")
            _addMusic();
        else if (name === "inviteTile")
            settings.inviteFriend();
        else if (name === "helpCentreTile")
            _openPage(Qt.resolvedUrl("HelpCentreScreen.qml"), {});
        else if (name === "logOutTile")
            logOutDialog.open();
    }

    StackView {
        id: localPages
        objectName: "settingsPages"
        anchors.fill: parent
        visible: depth > 0
        // The tile that opened a page has the keys again when the last page closes.
        readonly property KeysWhileShown _keys: KeysWhileShown { holder: localPages }
        onDepthChanged: {
            if (depth === 0)
                screen._pageClosed();
        }
    }

    DialogCard {
        id: renameDialog
        objectName: "renameDialog"
        width: Math.min(parent ? parent.width - 40 : 320, 400)
        accessibleName: "Change Username"
        onOpened: nameField.forceActiveFocus()

        ColumnLayout {
            anchors.fill: parent
            spacing: 14
            Label {
                Layout.fillWidth: true
                text: "Change Username"
                color: Theme.ink
                font.bold: true
                font.pixelSize: 18
            }
            TextField {
                id: nameField
                objectName: "renameField"
                // Until the user types, the field follows the stored profile's name: the page
                // starts from the opener's account map, which may hold an older one.
                property bool typed: false
                Layout.fillWidth: true
                placeholderText: "Enter new username"
                Accessible.name: "Enter new username"
                onTextEdited: typed = true
                onAccepted: saveName.clicked()
                Connections {
                    target: settings
                    function onProfileChanged() {
                        if (renameDialog.visible && !nameField.typed)
                            nameField.text = settings.username;
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ProfilePillButton {
                    objectName: "renameCancel"
                    Layout.fillWidth: true
                    text: "Cancel"
                    onClicked: renameDialog.close()
                }
                ProfilePillButton {
                    id: saveName
                    objectName: "renameSave"
                    Layout.fillWidth: true
                    text: "Save"
                    filled: true
                    // An empty name keeps the dialog open.
                    onClicked: {
                        if (settings.rename(nameField.text))
                            renameDialog.close();
                    }
                }
            }
        }
    }

    DialogCard {
        id: logOutDialog
        objectName: "logOutDialog"
        width: Math.min(parent ? parent.width - 40 : 320, 420)
        accessibleName: "Log out?"

        contentItem: ColumnLayout {
            spacing: 14
            Label {
                Layout.fillWidth: true
                text: "Log out?"
                color: Theme.ink
                font.bold: true
                font.pixelSize: 18
            }
            Label {
                Layout.fillWidth: true
                color: Theme.ink
                text: "This removes the linked account from this device. You can sign in again afterward."
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ProfilePillButton {
                    objectName: "logOutCancel"
                    Layout.fillWidth: true
                    text: "Cancel"
                    onClicked: logOutDialog.close()
                }
                ProfilePillButton {
                    objectName: "logOutConfirm"
                    Layout.fillWidth: true
                    text: "Log out"
                    filled: true
                    onClicked: {
                        logOutDialog.close();
                        settings.signOut();
                    }
                }
            }
        }
    }

    // While signing out waits for the chats' last sends.
    DialogCard {
        id: finishingSends
        objectName: "finishingSendsDialog"
        width: Math.min(parent ? parent.width - 40 : 320, 420)
        accessibleName: "Sending your last messages"
        closePolicy: Popup.NoAutoClose
        visible: settings.sendsToFinish > 0

        contentItem: RowLayout {
            spacing: 12
            BusyIndicator {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                running: finishingSends.visible
            }
            Label {
                Layout.fillWidth: true
                color: Theme.ink
                wrapMode: Text.Wrap
                text: settings.sendsToFinish === 1
                      ? "Sending your last message before logging out…"
                      : "Sending your last %1 messages before logging out…".arg(settings.sendsToFinish)
            }
        }
    }

    BottomSheet {
        id: avatarOptions
        bodyHeight: optionsColumn.implicitHeight + 16

        Column {
            id: optionsColumn
            width: parent.width
            Repeater {
                model: [
                    { name: "addThought", icon: "sticky_note", title: "Add Thought", subtitle: "Share what's on your mind right now" },
                    { name: "viewPhoto", icon: "image", title: "View Profile Picture", subtitle: "See your current photo in full screen" },
                    { name: "changePhoto", icon: "camera", title: "Change Profile Picture", subtitle: "Pick a new photo from your gallery" }
                ]
                SettingsTile {
                    required property var modelData
                    width: optionsColumn.width
                    objectName: modelData.name
                    iconName: modelData.icon
                    accentColor: Theme.inkStrong
                    title: modelData.title
                    subtitle: modelData.subtitle
                    onClicked: {
                        avatarOptions.close();
                        if (modelData.name === "viewPhoto" && settings.avatarUrl !== "") {
                            photoViewer.imageUrl = settings.avatarUrl;
                            photoViewer.open();
                        } else if (modelData.name === "changePhoto") {
                            settings.pickAvatar();
                        }
                    }
                }
            }
        }
    }

    ProfileImageViewer {
        id: photoViewer
    }

    OverlayPage {
        id: musicPicker
        // Loaded by its address with the context given at creation (the picker starts loading at
        // once): a bound inline component cannot be made inside the popup.
        onOpened: musicLoader.setSource(Qt.resolvedUrl("../library/MusicScreen.qml"),
                                        { services: screen.services })
        onClosed: musicLoader.source = ""
        Loader {
            id: musicLoader
            anchors.fill: parent
            Connections {
                target: musicLoader.item
                ignoreUnknownSignals: true
                function onClosed(result) {
                    musicPicker.close();
                    if (result)
                        settings.saveSong(Object.assign({}, result));
                }
            }
        }
    }

    SnackBar {
        id: snackBar
    }
}
