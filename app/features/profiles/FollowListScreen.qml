pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Korvantis

// The accounts on one side of a profile's accepted follows. Opened for the user's own profile
// (profileId, from the settings page) each row can be unfollowed or removed after a question;
// opened for another user (userId, from their profile) the list is read-only with a search field.
Page {
    id: screen

    objectName: "followListScreen"
    Accessible.name: title

    property ServicesContextHolder services
    // The user's own profile id.
    property string profileId
    // Another user's profile id; when set the list is that user's.
    property string userId
    // "followers" or "following".
    property string initialTab: "followers"

    readonly property bool ownList: userId.trim() === ""
    readonly property bool showFollowing: lists.showFollowing
    title: showFollowing ? "Following" : "Followers"

    readonly property real scaleFactor: Ui.scaleIn(width)
    function dp(x: real): real { return x * scaleFactor; }

    background: Rectangle { color: Theme.pageBackground }

    FollowListState {
        id: lists
        services: screen.services
        subjectId: screen.ownList ? screen.profileId : screen.userId
        ownList: screen.ownList
        showFollowing: screen.initialTab === "following"
    }

    header: ToolBar {
        height: screen.dp(56)
        background: Rectangle { color: "transparent" }

        IconButton {
            id: backButton
            objectName: "followListBackButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            padding: 6
            size: 0
            Accessible.name: "Back"
            enabled: screen.StackView.view !== null
            onClicked: Routes.back(screen.StackView.view)
            contentItem: Text {
                text: "\u2190"
                color: Theme.textOnBackground
                font.pixelSize: screen.dp(22)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        // The title doubles as the switch between the two sides.
        Row {
            anchors.left: backButton.right
            anchors.leftMargin: screen.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: screen.dp(16)
            Repeater {
                model: [{ label: "Followers", following: false }, { label: "Following", following: true }]
                delegate: TextButton {
                    id: tab
                    required property var modelData
                    readonly property bool chosen: lists.showFollowing === modelData.following
                    objectName: modelData.following ? "followingTab" : "followersTab"
                    text: tab.modelData.label
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    padding: 6
                    horizontalPadding: 6
                    ink: tab.chosen ? Theme.textOnBackground : Theme.textSecondary
                    fontSize: Math.round(screen.dp(tab.chosen ? 20 : 16))
                    fontWeight: tab.chosen ? Font.Bold : Font.Normal
                    alignment: Text.AlignLeft
                    // A button is read as a push button whatever its role says: a page tab in
                    // its place tells which side shows.
                    Accessible.ignored: true
                    onClicked: lists.showFollowing = modelData.following
                    TapTarget {
                        objectName: tab.objectName + "Reader"
                        Accessible.role: Accessible.PageTab
                        Accessible.name: tab.modelData.label
                        Accessible.selectable: true
                        Accessible.selected: tab.chosen
                        onActivated: tab.clicked()
                    }
                }
            }
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: screen.dp(16)
        spacing: screen.dp(12)

        InputField {
            id: search
            objectName: "followListSearch"
            visible: !screen.ownList
            width: parent.width
            placeholderText: "Search"
            Accessible.name: "Search"
            leftPadding: screen.dp(36)
            color: Theme.textOnBackground
            radius: screen.dp(12)
            onTextChanged: lists.searchText = text
            Text {
                anchors.left: parent.left
                anchors.leftMargin: screen.dp(10)
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2315"
                color: Theme.textSecondary
                font.pixelSize: screen.dp(18)
            }
        }

        Item {
            width: parent.width
            height: parent.height - (search.visible ? search.height + parent.spacing : 0)

            BusyIndicator {
                objectName: "followListLoading"
                anchors.centerIn: parent
                running: lists.loading
                visible: running
                Accessible.name: "Loading"
            }

            ListView {
                id: list
                objectName: "followList"
                anchors.fill: parent
                visible: !lists.loading
                clip: true
                spacing: screen.dp(screen.ownList ? 12 : 14)
                model: lists.users
                delegate: Item {
                    id: rowItem
                    required property string key
                    required property string name
                    required property string picture
                    required property string initial
                    required property string platform
                    width: list.width
                    height: screen.dp(52)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: name

                    Avatar {
                        id: picture
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        size: screen.dp(46)
                        source: rowItem.picture
                        letter: rowItem.initial
                        discColor: Theme.profileSurface
                    }
                    Column {
                        anchors.left: picture.right
                        anchors.leftMargin: screen.dp(12)
                        anchors.right: action.visible ? action.left : parent.right
                        anchors.rightMargin: screen.dp(8)
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: rowItem.name
                            elide: Text.ElideRight
                            color: Theme.textOnBackground
                            font.pixelSize: screen.dp(15)
                            font.bold: true
                        }
                        Text {
                            visible: !screen.ownList
                            width: parent.width
                            text: rowItem.platform
                            elide: Text.ElideRight
                            color: Theme.textSecondary
                            font.pixelSize: screen.dp(12)
                        }
                    }
                    ProfilePillButton {
                        id: action
                        objectName: "followListAction"
                        visible: screen.ownList
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: screen.dp(34)
                        radius: screen.dp(10)
                        fontSize: screen.dp(13)
                        text: lists.showFollowing ? "Unfollow" : "Remove"
                        Accessible.name: text + " " + rowItem.name
                        onClicked: confirm.ask(rowItem.key, rowItem.name)
                    }
                }
            }
        }
    }

    MemberConfirmDialog {
        id: confirm
        objectName: "followListConfirm"
        property string otherId
        function ask(id: string, name: string) {
            otherId = id;
            title = lists.showFollowing ? "Unfollow" : "Remove follower";
            text = lists.showFollowing ? "Unfollow " + name + "?" : "Remove " + name + " from your followers?";
            open();
        }
        confirmLabel: "Yes"
        onConfirmed: lists.removeRelation(otherId)
    }
}
