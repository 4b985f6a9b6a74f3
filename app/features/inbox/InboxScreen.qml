import QtQuick
import QtQuick.Controls
import Korvantis

// The notifications page of a profile: a header card, pending follow requests, and the
// notifications grouped by age. Pull the list down (or press the refresh button) to reload.
Page {
    id: screen

    objectName: "inboxScreen"
    Accessible.name: "Notifications"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string profileId

    readonly property real scaleFactor: Ui.scaleIn(width)
    function dp(x: real): real { return x * scaleFactor; }
    readonly property color textColor: Theme.text
    readonly property color secondaryColor: Theme.listTextSecondary
    readonly property color cardColor: Theme.inboxCard
    readonly property color accent: Theme.pickerBlue
    // The list's content is never wider than a phone column.
    readonly property real columnWidth: Math.min(width, dp(720))
    // How far the list is pulled past its top before a release reloads.
    readonly property real pullThreshold: dp(72)

    background: Rectangle {
        color: Theme.textInverse
    }

    InboxScreenState {
        id: inbox
        services: screen.services
        profileId: screen.profileId
        onNotice: text => snackBar.show(text)
    }

    header: ToolBar {
        height: screen.dp(56)
        background: Rectangle {
            color: Theme.textInverse
        }

        IconButton {
            id: backButton
            objectName: "inboxBackButton"
            anchors.left: parent.left
            anchors.leftMargin: screen.dp(4)
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            enabled: screen.StackView.view !== null
            onClicked: Routes.back(screen.StackView.view)
            padding: 6
            size: screen.dp(24) + 12
            contentItem: InboxGlyph { name: "back"; color: screen.textColor; size: screen.dp(24) }
        }

        Label {
            anchors.left: backButton.right
            anchors.leftMargin: screen.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            text: "Notifications"
            color: screen.textColor
            font.family: "InstagramSans"
            font.pixelSize: screen.dp(20)
            font.bold: true
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: screen.dp(4)
            anchors.verticalCenter: parent.verticalCenter

            IconButton {
                objectName: "markAllReadButton"
                visible: inbox.hasUnread && !inbox.isLoading
                Accessible.name: "Mark all as read"
                ToolTip.visible: hovered
                ToolTip.text: "Mark all as read"
                onClicked: inbox.markAllAsRead()
                padding: 6
                size: screen.dp(24) + 12
                contentItem: InboxGlyph { name: "done_all"; color: screen.textColor; size: screen.dp(24) }
            }

            IconButton {
                objectName: "refreshButton"
                enabled: !inbox.isLoading
                Accessible.name: "Refresh"
                ToolTip.visible: hovered
                ToolTip.text: "Refresh"
                onClicked: inbox.reload()
                padding: 6
                size: screen.dp(24) + 12
                contentItem: InboxGlyph { name: "refresh"; color: screen.textColor; size: screen.dp(24) }
            }
        }
    }

    BusyIndicator {
        objectName: "inboxLoading"
        anchors.centerIn: parent
        visible: inbox.isLoading
        running: visible
        Accessible.name: "Loading notifications"
    }

    ListView {
        id: list
        objectName: "inboxList"

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: screen.columnWidth
        visible: !inbox.isLoading
        clip: true
        model: inbox.notifications
        boundsBehavior: Flickable.DragAndOvershootBounds
        ScrollBar.vertical: ScrollBar {}

        property bool _armed: false
        // The list stays at its top while the header grows or shrinks under it (requests
        // arriving or answered), unless the user scrolled away.
        property bool _pinnedTop: true
        onMovementEnded: _pinnedTop = atYBeginning
        onVerticalOvershootChanged: {
            if (dragging && verticalOvershoot < -screen.pullThreshold)
                _armed = true;
        }
        onDraggingChanged: {
            if (!dragging && _armed) {
                _armed = false;
                inbox.reload();
            }
        }

        header: Column {
            width: list.width
            onHeightChanged: {
                // Never while the user holds the list: repositioning would cancel a pull.
                if (list._pinnedTop && !list.dragging)
                    list.positionViewAtBeginning();
            }
            spacing: screen.dp(8)
            topPadding: screen.dp(8)

            // Header card: always shown.
            RowButton {
                id: headerCard
                // "All caught up" is said only while it is true.
                readonly property bool caughtUp: !inbox.hasUnread
                readonly property string who: inbox.username
                objectName: "inboxHeaderCard"
                x: screen.dp(16)
                width: parent.width - screen.dp(32)
                padding: screen.dp(14)
                Accessible.name: (headerCard.caughtUp ? "You're all caught up. " : "")
                                 + "See new activity for " + headerCard.who
                onClicked: inbox.reload()
                background: Rectangle {
                    radius: screen.dp(12)
                    color: screen.cardColor
                }
                contentItem: Row {
                    spacing: screen.dp(12)

                    InboxGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check_circle"
                        size: screen.dp(36)
                        color: screen.accent
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: screen.dp(2)

                        Label {
                            visible: headerCard.caughtUp
                            text: "You're all caught up"
                            color: screen.textColor
                            font.pixelSize: screen.dp(15)
                            font.bold: true
                        }

                        Label {
                            text: "See new activity for " + headerCard.who
                            color: screen.accent
                            font.pixelSize: screen.dp(13)
                        }
                    }
                }
            }

            Label {
                visible: inbox.followRequests.count > 0
                x: screen.dp(16)
                topPadding: screen.dp(8)
                text: "Follow requests"
                color: screen.textColor
                font.pixelSize: screen.dp(16)
                font.bold: true
            }

            Repeater {
                model: inbox.followRequests

                FollowRequestCard {
                    x: screen.dp(16)
                    width: list.width - screen.dp(32)
                    scale_: screen.scaleFactor
                    textColor: screen.textColor
                    secondaryColor: screen.secondaryColor
                    cardColor: screen.cardColor
                    onResolve: accept => inbox.resolveFollowRequest(row.id, accept)
                }
            }

            Item {
                width: 1
                height: screen.dp(8)
                visible: inbox.followRequests.count > 0
            }

            Label {
                objectName: "noRecentActivity"
                visible: !inbox.hasNotifications
                width: parent.width
                topPadding: screen.dp(32)
                horizontalAlignment: Text.AlignHCenter
                text: "No recent activity"
                color: screen.secondaryColor
                font.pixelSize: screen.dp(14)
            }
        }

        section.property: "group"
        section.delegate: Label {
            required property string section
            width: list.width
            leftPadding: screen.dp(16)
            topPadding: screen.dp(16)
            bottomPadding: screen.dp(6)
            text: section
            color: screen.textColor
            font.pixelSize: screen.dp(16)
            font.bold: true
        }

        delegate: NotificationTile {
            scale_: screen.scaleFactor
            textColor: screen.textColor
            secondaryColor: screen.secondaryColor
            cardColor: Theme.textInverse
            onReadRequested: inbox.markAsRead(row.id)
            onDeleteRequested: inbox.deleteNotification(row.id)
        }

        footer: Item {
            width: 1
            height: screen.dp(24)
        }
    }

    // Shown in the gap a pull opens above the list; outside the list so that it never moves the
    // content being pulled.
    Label {
        objectName: "pullHint"
        anchors.top: list.top
        anchors.topMargin: screen.dp(8)
        anchors.horizontalCenter: list.horizontalCenter
        visible: list.visible && list.verticalOvershoot < -screen.dp(8)
        text: list._armed ? "Release to refresh" : "Pull to refresh"
        color: screen.secondaryColor
        font.pixelSize: screen.dp(12)
    }

    SnackBar {
        id: snackBar
    }
}
