pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvantis

// Another account's profile: banner, picture in a dashed ring, counts, bio, song, links, the
// follow and message buttons, and the communities it owns and has joined. Loaded once per
// opening; the placeholder stands in until then. With opensPreviewInShell set, a wide window
// hands a community's preview to openCommunityPreview() instead of pushing it.
Page {
    id: screen

    objectName: "otherUsersProfileScreen"
    Accessible.name: "Profile of " + profile.shownUsername

    property ServicesContextHolder services

    property string userId
    property var username: null
    property var avatarUrl: null
    property var currentProfileId: null
    property bool opensPreviewInShell: false

    // {communityId, communityName, description, memberCount, isPublic, avatarUrl}
    signal openCommunityPreview(var payload)

    property int selectedTab: 0
    property bool isPlaying: false
    property string _songUrl

    readonly property real scaleFactor: Ui.scaleIn(width)
    function dp(x: real): real { return x * scaleFactor; }
    readonly property color textColor: Theme.text
    readonly property color mutedColor: Theme.textSecondary
    // An accepted follower of a private account sees what following it was for.
    readonly property bool showsCommunities: !profile.isPrivate || profile.isFollowing
    readonly property bool canGoBack: screen.StackView.view !== null

    background: Rectangle { color: Theme.pageBackground }

    OtherUsersProfileState {
        id: profile
        services: screen.services
        userId: screen.userId
        username: screen.username ? String(screen.username) : ""
        avatarUrl: screen.avatarUrl ? String(screen.avatarUrl) : ""
        currentProfileId: screen.currentProfileId ? String(screen.currentProfileId) : ""
        onNotice: text => snackBar.show(text)
        onMessageReady: values => Routes.openMiniChat(screen, screen.services, values)
        onMentionFound: row => {
            mentionSheet.row = row;
            mentionSheet.open();
        }
    }

    // Made at the first play: a profile without a song opens no audio device.
    property MediaPlayer _player: null

    Component {
        id: playerComponent
        MediaPlayer {
            audioOutput: AudioOutput {}
        }
    }

    Component.onDestruction: MediaPlayers.retire(_player)

    function _toggleSong(url: string) {
        if (url === "")
            return;
        if (!screen._player)
            screen._player = playerComponent.createObject(screen);
        const player = screen._player;
        if (!player)
            return;
        if (screen.isPlaying) {
            player.pause();
            screen.isPlaying = false;
            return;
        }
        if (screen._songUrl !== url) {
            screen._songUrl = url;
            player.source = url;
        }
        player.position = 0;
        player.play();
        screen.isPlaying = true;
    }

    function _openCommunity(row) {
        const id = row.id ? String(row.id) : "";
        if (id === "")
            return;
        const payload = {
            communityId: id,
            communityName: row.name ? String(row.name) : "Community",
            description: row.description ? String(row.description) : "",
            memberCount: row.member_count ? Number(row.member_count) : 0,
            isPublic: row.is_public === false ? false : true,
            avatarUrl: row.avatar_url ? String(row.avatar_url) : ""
        };
        const wide = (Window.window ? Window.width : screen.width) >= 768;
        if (wide && screen.opensPreviewInShell) {
            screen.openCommunityPreview(payload);
            return;
        }
        screen.openPage(Qt.resolvedUrl("../communities/CommunityPreviewScreen.qml"),
                        Object.assign({ services: screen.services }, payload));
    }

    // Pushes a page on the stack that shows this screen, else (a wide tab) on the screen's own.
    function openPage(url, properties) {
        const view = screen.StackView.view;
        if (view)
            return Routes.push(view, url, properties);
        if (localPages.depth === 0)
            localPages._keys.remember();
        return localPages.push(url, properties);
    }

    function _openFollowList(following: bool) {
        if (screen.userId === "")
            return;
        screen.openPage(Qt.resolvedUrl("FollowListScreen.qml"), {
            services: screen.services,
            userId: screen.userId,
            initialTab: following ? "following" : "followers"
        });
    }

    ProfileSkeleton {
        anchors.fill: parent
        visible: profile.loading
        scale_: screen.scaleFactor
    }

    component Stat: Item {
        id: stat
        property string value
        property string label
        property bool tappable: false
        signal tapped()
        implicitWidth: statColumn.implicitWidth
        implicitHeight: statColumn.implicitHeight
        Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
        activeFocusOnTab: tappable
        Accessible.name: value + " " + label
        Accessible.onPressAction: if (tappable) stat.tapped()
        Column {
            id: statColumn
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: stat.value
                color: screen.textColor
                font.pixelSize: screen.dp(17)
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: stat.label
                color: screen.mutedColor
                font.pixelSize: screen.dp(12)
            }
        }
        TapHandler {
            enabled: stat.tappable
            onTapped: stat.tapped()
        }
    }

    component Pill: Rectangle {
        default property alias content: pillRow.data
        height: screen.dp(34)
        width: pillRow.implicitWidth + screen.dp(20)
        radius: height / 2
        color: Theme.profileSurface
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: screen.dp(6)
        }
    }

    Flickable {
        id: page
        objectName: "profilePage"
        anchors.fill: parent
        visible: !profile.loading
        contentHeight: pageColumn.height + screen.dp(32)
        clip: true

        Column {
            id: pageColumn
            width: page.width

            // Header: back, name with badges, more.
            Item {
                width: parent.width
                height: screen.dp(56)
                IconButton {
                    id: backButton
                    objectName: "profileBackButton"
                    visible: screen.canGoBack
                    anchors.left: parent.left
                    anchors.leftMargin: screen.dp(8)
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 6
                    size: 0
                    Accessible.name: "Back"
                    onClicked: Routes.back(screen.StackView.view)
                    contentItem: Text {
                        text: "\u2190"
                        color: screen.textColor
                        font.pixelSize: screen.dp(22)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Row {
                    anchors.left: backButton.visible ? backButton.right : parent.left
                    anchors.leftMargin: screen.dp(16)
                    anchors.right: moreButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: screen.dp(6)
                    ReadingText {
                        objectName: "profileUsername"
                        width: Math.min(implicitWidth, parent.width - screen.dp(60))
                        text: profile.shownUsername
                        elide: Text.ElideRight
                        color: screen.textColor
                        font.pixelSize: screen.dp(18)
                        font.bold: true
                    }
                    ProfileGlyph {
                        objectName: "headerVerifiedBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: profile.verified
                        name: "verified"
                        color: Theme.accent
                        size: screen.dp(16)
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Verified"
                    }
                    ProfileGlyph {
                        objectName: "headerLock"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: profile.isPrivate
                        name: "lock"
                        color: screen.textColor
                        size: screen.dp(15)
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Private"
                    }
                }
                IconButton {
                    id: moreButton
                    anchors.right: parent.right
                    anchors.rightMargin: screen.dp(8)
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 6
                    size: 0
                    Accessible.name: "More options"
                    contentItem: Text {
                        text: "\u22EE"
                        color: screen.textColor
                        font.pixelSize: screen.dp(20)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            // Banner.
            Rectangle {
                width: parent.width
                height: screen.dp(180)
                color: Theme.profileSurface
                Image {
                    anchors.fill: parent
                    visible: profile.bannerUrl !== ""
                    source: profile.bannerUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    clip: true
                }
            }

            Column {
                x: screen.dp(22)
                width: parent.width - screen.dp(44)
                topPadding: screen.dp(18)
                spacing: screen.dp(16)

                // Identity: picture, name and counts.
                Row {
                    width: parent.width
                    spacing: screen.dp(18)
                    DottedProfileAvatar {
                        objectName: "profileAvatar"
                        width: screen.dp(108)
                        height: screen.dp(108)
                        scale_: screen.scaleFactor
                        avatarUrl: profile.pictureUrl
                        username: profile.shownUsername
                        color: screen.textColor
                    }
                    Column {
                        width: parent.width - screen.dp(108 + 18)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: screen.dp(12)
                        Row {
                            width: parent.width
                            spacing: screen.dp(6)
                            ReadingText {
                                objectName: "profileDisplayName"
                                width: Math.min(implicitWidth, parent.width - screen.dp(24))
                                text: profile.displayName
                                elide: Text.ElideRight
                                color: screen.textColor
                                font.pixelSize: screen.dp(18)
                                font.bold: true
                            }
                            ProfileGlyph {
                                objectName: "nameVerifiedBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: profile.verified
                                name: "verified"
                                color: Theme.accent
                                size: screen.dp(16)
                                Accessible.role: Accessible.Graphic
                                Accessible.name: "Verified"
                            }
                        }
                        Row {
                            width: parent.width
                            spacing: (width - communitiesStat.width - followersStat.width - followingStat.width) / 2
                            Stat {
                                id: communitiesStat
                                objectName: "communitiesStat"
                                value: String(profile.ownedCommunities.count)
                                label: Ui.noun(profile.ownedCommunities.count, "community",
                                               "communities")
                            }
                            Stat {
                                id: followersStat
                                objectName: "followersStat"
                                value: String(profile.followersCount)
                                label: Ui.noun(profile.followersCount, "follower", "followers")
                                tappable: !profile.isPrivate
                                onTapped: screen._openFollowList(false)
                            }
                            Stat {
                                id: followingStat
                                objectName: "followingStat"
                                value: String(profile.followingCount)
                                label: "following"
                                tappable: !profile.isPrivate
                                onTapped: screen._openFollowList(true)
                            }
                        }
                    }
                }

                BioText {
                    objectName: "profileBio"
                    visible: profile.bio !== ""
                    width: parent.width
                    text: profile.bio
                    look: "profile"
                    color: screen.textColor
                    onMentionClicked: username => profile.openMention(username)
                }

                Flow {
                    width: parent.width
                    spacing: screen.dp(8)
                    visible: songPill.visible || privatePill.visible || linksButton.visible

                    Pill {
                        id: songPill
                        objectName: "songPill"
                        visible: profile.songTitle !== ""
                        Accessible.role: Accessible.Button
                        activeFocusOnTab: true
                        Accessible.name: (screen.isPlaying ? "Pause " : "Play ") + profile.songTitle
                        Accessible.onPressAction: screen._toggleSong(profile.songPreviewUrl)
                        TapHandler { onTapped: screen._toggleSong(profile.songPreviewUrl) }
                        Avatar {
                            size: screen.dp(22)
                            source: profile.songCoverUrl
                            iconPath: noteIcon.path
                            discColor: Theme.divider
                            ProfileGlyph { id: noteIcon; visible: false; name: "note" }
                        }
                        Text {
                            width: Math.min(implicitWidth, screen.dp(150))
                            anchors.verticalCenter: parent.verticalCenter
                            text: profile.songTitle
                            elide: Text.ElideRight
                            color: screen.textColor
                            font.pixelSize: screen.dp(13)
                        }
                        ProfileGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: screen.isPlaying ? "pause" : "play"
                            color: screen.textColor
                            size: screen.dp(14)
                        }
                    }
                    Pill {
                        id: privatePill
                        objectName: "privatePill"
                        visible: profile.isPrivate
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Private account"
                        ProfileGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock"
                            color: screen.textColor
                            size: screen.dp(14)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Private account"
                            color: screen.textColor
                            font.pixelSize: screen.dp(13)
                        }
                    }
                    Button {
                        id: linksButton
                        objectName: "viewLinksButton"
                        visible: profile.links.count > 0
                        flat: true
                        text: "View Links"
                        Accessible.name: text
                        onClicked: linksSheet.open()
                    }
                }

                ReadingText {
                    objectName: "platformNote"
                    visible: profile.platformNote !== ""
                    width: parent.width
                    text: profile.platformNote
                    wrapMode: Text.Wrap
                    color: screen.mutedColor
                    font.pixelSize: screen.dp(12)
                }

                Row {
                    width: parent.width
                    spacing: screen.dp(10)
                    ProfilePillButton {
                        objectName: "followButton"
                        width: (parent.width - parent.spacing) / 2
                        height: screen.dp(42)
                        radius: screen.dp(12)
                        fontSize: screen.dp(14)
                        filled: !profile.isFollowing
                        text: profile.followLabel
                        onClicked: profile.toggleFollow()
                    }
                    ProfilePillButton {
                        objectName: "messageButton"
                        width: (parent.width - parent.spacing) / 2
                        height: screen.dp(42)
                        radius: screen.dp(12)
                        fontSize: screen.dp(14)
                        text: "Message"
                        Accessible.name: "Message " + profile.shownUsername
                        onClicked: profile.openMessage()
                    }
                }

                Column {
                    objectName: "privateNotice"
                    visible: !screen.showsCommunities
                    width: parent.width
                    topPadding: screen.dp(20)
                    spacing: screen.dp(6)
                    ProfileGlyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "lock"
                        color: screen.mutedColor
                        size: screen.dp(28)
                    }
                    ReadingText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "This account is private"
                        color: screen.textColor
                        font.bold: true
                        font.pixelSize: screen.dp(15)
                    }
                    ReadingText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Follow this account to see its communities."
                        color: screen.mutedColor
                        font.pixelSize: screen.dp(13)
                    }
                }

                Row {
                    visible: screen.showsCommunities
                    width: parent.width
                    Repeater {
                        model: ["Owned", "Joined"]
                        delegate: Item {
                            id: tabLabel
                            required property string modelData
                            required property int index
                            readonly property bool chosen: screen.selectedTab === index
                            objectName: "communityTab_" + modelData
                            width: parent.width / 2
                            height: screen.dp(36)
                            Accessible.role: Accessible.PageTab
                            activeFocusOnTab: true
                            Accessible.name: modelData
                            Accessible.selectable: true
                            Accessible.selected: chosen
                            Accessible.onPressAction: screen.selectedTab = index
                            Text {
                                anchors.centerIn: parent
                                text: tabLabel.modelData
                                color: tabLabel.chosen ? screen.textColor : screen.mutedColor
                                font.bold: true
                                font.pixelSize: screen.dp(14)
                                Behavior on color { ColorAnimation { duration: 180 } }
                            }
                            Rectangle {
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: parent.width * 0.5
                                height: screen.dp(2)
                                color: Theme.accent
                                opacity: tabLabel.chosen ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 180 } }
                            }
                            TapHandler { onTapped: screen.selectedTab = tabLabel.index }
                        }
                    }
                }

                ReadingText {
                    objectName: "communitiesEmpty"
                    visible: screen.showsCommunities && communityList.count === 0
                    text: "Nothing to show yet."
                    color: screen.mutedColor
                    font.pixelSize: screen.dp(13)
                }

                Column {
                    visible: screen.showsCommunities
                    width: parent.width
                    spacing: screen.dp(10)
                    Repeater {
                        id: communityList
                        model: screen.selectedTab === 0 ? profile.ownedCommunities : profile.joinedCommunities
                        delegate: Item {
                            id: communityRow
                            required property var row
                            required property string name
                            required property string avatar
                            required property string description
                            objectName: "communityRow"
                            width: parent.width
                            height: screen.dp(56)
                            Accessible.role: Accessible.Button
                            activeFocusOnTab: true
                            Accessible.name: name
                            Accessible.onPressAction: screen._openCommunity(row)
                            TapHandler { onTapped: screen._openCommunity(communityRow.row) }
                            Avatar {
                                id: communityAvatar
                                anchors.verticalCenter: parent.verticalCenter
                                size: screen.dp(46)
                                source: communityRow.avatar
                                letter: communityRow.name.charAt(0).toUpperCase()
                                discColor: Theme.profileSurface
                            }
                            Column {
                                anchors.left: communityAvatar.right
                                anchors.leftMargin: screen.dp(12)
                                anchors.right: chevron.left
                                anchors.verticalCenter: parent.verticalCenter
                                // One line each: a name or description written over several
                                // lines would run into the next row.
                                Text {
                                    objectName: "communityRowName"
                                    width: parent.width
                                    text: communityRow.name
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    color: screen.textColor
                                    font.bold: true
                                    font.pixelSize: screen.dp(14)
                                }
                                Text {
                                    width: parent.width
                                    objectName: "communityRowDescription"
                                    visible: communityRow.description !== ""
                                    text: communityRow.description
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    color: screen.mutedColor
                                    font.pixelSize: screen.dp(12)
                                }
                            }
                            Text {
                                id: chevron
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u203A"
                                color: screen.mutedColor
                                font.pixelSize: screen.dp(22)
                            }
                        }
                    }
                }
            }
        }
    }

    BottomSheet {
        id: linksSheet
        objectName: "linksSheet"
        heightFactor: 0.72
        Column {
            width: parent ? parent.width : 0
            spacing: screen.dp(8)
            Text {
                text: "Links"
                color: Theme.ink
                font.bold: true
                font.pixelSize: screen.dp(18)
            }
            Repeater {
                model: profile.links
                delegate: RowButton {
                    id: linkRow
                    required property string label
                    required property string url
                    objectName: "profileLink"
                    width: parent.width
                    Accessible.name: label
                    onClicked: Qt.openUrlExternally(profile.linkTarget(url))
                    contentItem: Column {
                        ProfileGlyph {
                            name: "link"
                            color: Theme.ink
                            size: 16
                        }
                        Text {
                            width: parent.width
                            text: linkRow.label
                            elide: Text.ElideRight
                            color: Theme.ink
                            font.pixelSize: screen.dp(14)
                        }
                        Text {
                            width: parent.width
                            text: linkRow.url
                            elide: Text.ElideRight
                            color: Theme.inkMuted
                            font.pixelSize: screen.dp(12)
                        }
                    }
                }
            }
        }
    }

    BottomSheet {
        id: mentionSheet
        objectName: "mentionSheet"
        property var row: ({})
        readonly property string picture: row.avatar_url ? String(row.avatar_url)
                                        : row.profile_url ? String(row.profile_url) : ""
        Column {
            width: parent ? parent.width : 0
            spacing: screen.dp(10)
            Avatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: screen.dp(64)
                source: mentionSheet.picture
                letter: "@"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "@" + (mentionSheet.row.username ?? "")
                color: Theme.ink
                font.bold: true
                font.pixelSize: screen.dp(16)
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: mentionSheet.row.bio ? String(mentionSheet.row.bio) : ""
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: Theme.inkMuted
            }
            Button {
                objectName: "viewProfileButton"
                width: parent.width
                text: "View profile"
                Accessible.name: text
                onClicked: {
                    mentionSheet.close();
                    screen.openPage(Qt.resolvedUrl("OtherUsersProfileScreen.qml"), {
                        services: screen.services,
                        userId: String(mentionSheet.row.id ?? ""),
                        currentProfileId: screen.currentProfileId,
                        username: mentionSheet.row.username ?? null,
                        avatarUrl: mentionSheet.picture
                    });
                }
            }
        }
    }

    SnackBar {
        id: snackBar
    }

    // The pages this screen opens when it has no stack of its own to push them on.
    StackView {
        id: localPages
        objectName: "profilePages"
        anchors.fill: parent
        visible: depth > 0
        // What opened a page has the keys again when the last page closes.
        readonly property KeysWhileShown _keys: KeysWhileShown { holder: localPages }
    }
}
