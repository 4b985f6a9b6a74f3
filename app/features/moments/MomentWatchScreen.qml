import QtQuick
import QtQuick.Controls
import Korvantis

// The moment viewer: a phone-sized player, centred in the window, that plays one or more drops
// as horizontal pages. Opened from a drop card with its entries; closing answers the unlock
// states by stable key (`result`).
Page {
    id: screen

    objectName: "momentWatchScreen"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string mediaUrl
    property int initialIndex: 0
    property string senderName
    property var senderAvatarUrl: null
    property var viewerProfileId: null
    // Entries: {mediaUrl, momentId, messageId, senderId, chatUserId, caption, externalTitle,
    // inDropTitle, source, metadata}.
    property var entries: []
    // Or the chat's drop message itself (with the chat's user id), when no entries are given.
    property var chatRow: ({})
    property string chatUserId
    // Stable key -> unlock state, set when the viewer closes.
    property var result: ({})

    // The viewer is done; a page over the chat closes its overlay on this.
    signal closeRequested()

    readonly property MomentWatchController controller: controller
    readonly property var current: controller.current

    background: Rectangle { color: Theme.shade }
    focus: true
    Accessible.name: "Moment viewer"

    Keys.onEscapePressed: controller.requestClose()
    Keys.onBackPressed: controller.requestClose()

    MomentWatchController {
        id: controller
        services: screen.services
        mediaUrl: screen.mediaUrl
        initialIndex: screen.initialIndex
        viewerProfileId: screen.viewerProfileId
        senderAvatarUrl: screen.senderAvatarUrl
        senderName: screen.senderName
        entries: screen.entries
        chatRow: screen.chatRow
        chatUserId: screen.chatUserId
        onGoToIndexRequested: (index) => pager.animateTo(index)
        onCloseRequested: (answer) => {
            screen.result = Object.assign(answer, unlocks.states());
            if (screen.StackView.view)
                Routes.back(screen.StackView.view);
            screen.closeRequested();
        }
        onSnackRequested: (text) => snack.show(text)
    }

    // The unlock state of every drop and the rewarded unlock.
    MomentUnlockController {
        id: unlocks
        services: screen.services
        viewer: controller
        onPlainSnackRequested: (text) => snack.show(text)
    }

    Component.onCompleted: controller.start()
    Component.onDestruction: controller.close()

    // The pictures near the current drop load ahead into the image cache, under the same key
    // as the pages' pictures (no source size), so that a page scrolled in shows them at once.
    Repeater {
        model: controller.warmImages
        Image {
            required property string modelData
            objectName: "momentWarmImage"
            visible: false
            width: 0
            height: 0
            source: modelData
            asynchronous: true
            cache: true
        }
    }

    Rectangle {
        id: player
        objectName: "momentPlayer"
        anchors.centerIn: parent
        width: Math.min(parent.width, 360)
        height: Math.min(parent.height, 500)
        radius: 24
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.momentViewerTop }
            GradientStop { position: 1; color: Theme.momentViewerBottom }
        }

        readonly property bool pending: screen.current.pending === true
        readonly property bool locked: screen.current.locked === true
        readonly property bool textOrLink: screen.current.textOrLink === true

        // Layer a: one page per entry.
        ListView {
            id: pager
            objectName: "momentPager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 230
            // The pages next to the current one are built ahead: details, pictures, cards.
            cacheBuffer: width
            model: controller.pages
            currentIndex: controller.currentIndex
            // With one drop there is nothing to swipe to, and a pager that still took the drag
            // would keep it from a drop's own item pager.
            interactive: !controller.closing && controller.count > 1

            function animateTo(index) {
                if (index < 0 || index >= count || index === controller.currentIndex)
                    return;
                currentIndex = index;
            }
            onCurrentIndexChanged: controller.settle(currentIndex)

            delegate: MomentPage {
                services: screen.services
                width: pager.width
                height: pager.height
                // Pages built ahead stay hidden until they scroll in (not every renderer clips
                // vector icons to the player).
                visible: x + width > pager.contentX && x < pager.contentX + pager.width
                controller: screen.controller
                onCloseRequested: controller.requestClose()
                onFlung: (velocity) => controller.flingEnded(velocity)
                onStoryRequested: (body, family, title) => drawers.showStory(body, family, title)
                onLinkRequested: (link) => drawers.showLink(link)
                onTapped: (x) => controller.tapAt(x, player.width)
            }
        }

        // Layer b: the shade over media drops.
        Rectangle {
            anchors.fill: parent
            visible: !player.pending && !player.textOrLink
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.momentDialogScrim }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1; color: Theme.scrimDim }
            }
        }

        // Layer c: the creator's overlays.
        MomentOverlays {
            anchors.fill: parent
            visible: !player.pending && !player.textOrLink && !player.locked
            overlays: screen.current.overlays || []
            controller: screen.controller
            onStoryRequested: (body, family, title) => drawers.showStory(body, family, title)
            onFullTextRequested: (family, text) => drawers.showFullText(family, text)
            onLinkRequested: (link) => drawers.showLink(link)
        }

        // Layer d: the drop's song.
        MomentMusicPill {
            x: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 26
            visible: !player.pending && !player.locked && screen.current.hasMusic === true
                     && screen.current.musicHidden !== true
            title: screen.current.musicTitle || ""
            cover: screen.current.musicCover || ""
            preview: screen.current.musicPreview || ""
            playing: screen.current.musicPlaying === true
            onToggled: controller.toggleMusic()
            onClosed: controller.hideMusic()
        }

        // Layers e and e': the chrome for the drop's kind.
        MomentChrome {
            anchors.fill: parent
            visible: !player.pending && !player.locked
            controller: screen.controller
            current: screen.current
            onCaptionRequested: drawers.showCaption(screen.current.inDropTitle || "")
            onLinkRequested: (link) => drawers.showLink(link)
            onReplyRequested: {
                controller.toggleReply();
                replyBar.focusField();
            }
        }

        // Layer g: the locked overlay of the unlock service, in its own sheet frame (close
        // button, grab handle, downward fling) without the canvas border.
        Loader {
            anchors.fill: parent
            active: !player.pending && player.locked
            sourceComponent: MomentSheet {
                controller: screen.controller
                showCanvasBorder: false
                onCloseRequested: controller.requestClose()
                onFlung: (velocity) => controller.flingEnded(velocity)
                MomentLockedOverlay {
                    anchors.fill: parent
                    unlock: unlocks
                    progress: controller.progress
                }
            }
        }

        // Layer h: the reply bar of text and link drops.
        MomentReplyBar {
            id: replyBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14
            visible: !player.pending && player.textOrLink && !player.locked && controller.replyOpen
            open: controller.replyOpen
            onSendRequested: (text) => controller.sendReply(text)
        }

        // Snack bars over the viewer.
        Rectangle {
            id: snack
            objectName: "momentSnack"
            property alias text: snackText.text
            // Read out by screen readers when it appears.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: snackText.text
            function show(message) {
                snackText.text = message;
                visible = true;
                snackTimer.restart();
            }
            visible: false
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.bottomMargin: 18
            height: snackText.implicitHeight + 28
            radius: 18
            color: Theme.nightSnack
            Text {
                id: snackText
                anchors.fill: parent
                anchors.margins: 14
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                color: Theme.inkOnDark
                font.family: "Poppins"
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Timer {
                id: snackTimer
                interval: 4000
                onTriggered: snack.visible = false
            }
        }
    }

    // The mouse's back button closes the viewer too; other buttons pass through.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: controller.requestClose()
    }

    MomentUnlockDialogs {
        anchors.fill: player
        unlock: unlocks
    }

    MomentDrawers {
        id: drawers
        anchors.fill: parent
        controller: screen.controller
        onSnackRequested: (text) => snack.show(text)
        onDismissed: screen.forceActiveFocus()
    }
}
