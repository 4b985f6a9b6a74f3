import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Korvantis

// The full-screen viewer of a message's pictures and videos: a horizontal pager, zoom and pan
// for pictures, tap to pause for videos, a counter or title, and the opener's actions. Each
// action gets the URL (or path) of the page shown and never closes the viewer.
Rectangle {
    id: screen

    // Web URLs or local paths, in order.
    property var urls: []
    property int initialIndex: 0
    property string title
    // Optional callbacks taking the page's URL; an action shows only when its callback is set.
    property var replyCallback: null
    property var saveCallback: null
    property var forwardCallback: null
    property var pinCallback: null
    // The chat's pins (toggle(messageId)) and the message shown: without a pin callback, a set
    // pins object gives the Pin action.
    property var pins: null
    property string pinMessageId
    // The chat's media actions (ChatMediaActions): a save's progress and results show here.
    property var mediaActions: null

    // The back arrow was used; a route pops itself as well.
    signal closeRequested()

    readonly property ChatMediaViewerState viewerState: viewer

    color: Theme.shade
    // The pages' players and pictures are given back to the system a little after the viewer.
    Component.onDestruction: MemoryReclaimer.pageClosed()

    ChatMediaViewerState {
        id: viewer
        urls: screen.urls
        initialIndex: screen.initialIndex
        title: screen.title
    }

    // The arrow keys step between the pages, as a swipe does: the viewer takes the keys as it
    // opens.
    focus: true
    Keys.onLeftPressed: pager.decrementCurrentIndex()
    Keys.onRightPressed: pager.incrementCurrentIndex()

    function close() {
        closeRequested();
        if (StackView.view)
            Routes.back(StackView.view);
    }

    Label {
        objectName: "noMediaText"
        anchors.centerIn: parent
        visible: viewer.urls.length === 0
        text: qsTr("No media available")
        color: Theme.inkOnDark
    }

    ListView {
        id: pager
        objectName: "mediaPager"
        anchors.fill: parent
        visible: viewer.urls.length > 0
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0
        clip: true
        model: viewer.urls
        currentIndex: viewer.startIndex
        Component.onCompleted: positionViewAtIndex(viewer.startIndex, ListView.Beginning)
        onCurrentIndexChanged: viewer.currentIndex = currentIndex

        delegate: Loader {
            id: page
            required property string modelData
            required property int index
            width: pager.width
            height: pager.height
            sourceComponent: viewer.isVideo(modelData) ? videoPage : imagePage
        }
    }

    Component {
        id: imagePage

        Item {
            id: imageItem
            readonly property string url: parent ? parent.modelData : ""
            readonly property bool network: viewer.isNetwork(url)
            clip: true

            Image {
                id: image
                objectName: "mediaImage"
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Full-screen picture")
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                source: viewer.sourceOf(imageItem.url)
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                transformOrigin: Item.Center

                function zoomBy(factor) {
                    scale = Math.max(0.8, Math.min(4.0, scale * factor));
                }

                PinchHandler {
                    minimumScale: 0.8
                    maximumScale: 4.0
                    minimumRotation: 0
                    maximumRotation: 0
                }
                DragHandler {
                    enabled: image.scale > 1.0
                }
                WheelHandler {
                    acceptedModifiers: Qt.NoModifier
                    onWheel: event => image.zoomBy(event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                visible: image.status === Image.Loading
                running: visible
                palette.dark: Theme.inkOnDark
            }

            ColumnLayout {
                anchors.centerIn: parent
                visible: image.status === Image.Error
                spacing: 8
                ContentIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "broken_image"
                    color: Theme.onDarkIconMuted
                    size: 64
                }
                Label {
                    objectName: "imageFailedText"
                    Layout.alignment: Qt.AlignHCenter
                    text: imageItem.network ? qsTr("Failed to load image")
                                            : qsTr("Failed to load local file")
                    color: Theme.inkOnDark
                }
            }
        }
    }

    Component {
        id: videoPage

        Item {
            id: videoItem
            readonly property string url: parent ? parent.modelData : ""
            property bool initialized: false
            property bool failed: false

            MediaPlayer {
                id: media
                source: viewer.sourceOf(videoItem.url)
                videoOutput: output
                audioOutput: AudioOutput {}
                onMediaStatusChanged: {
                    if (!videoItem.initialized && (mediaStatus === MediaPlayer.LoadedMedia
                                                   || mediaStatus === MediaPlayer.BufferedMedia)) {
                        videoItem.initialized = true;
                        play();
                    } else if (mediaStatus === MediaPlayer.InvalidMedia) {
                        videoItem.failed = true;
                    }
                }
                onErrorOccurred: videoItem.failed = true
            }
            // Handed over paused as the page goes: a stream torn down mid-request can crash.
            Component.onDestruction: MediaPlayers.retire(media)
            Accessible.role: Accessible.Button
            Accessible.name: media.playbackState === MediaPlayer.PlayingState ? "Pause video" : "Play video"

            VideoOutput {
                id: output
                objectName: "mediaVideo"
                anchors.fill: parent
                visible: videoItem.initialized && !videoItem.failed
                fillMode: VideoOutput.PreserveAspectFit
            }

            TapHandler {
                onTapped: {
                    if (!videoItem.initialized)
                        return;
                    if (media.playbackState === MediaPlayer.PlayingState)
                        media.pause();
                    else
                        media.play();
                }
            }

            Rectangle {
                anchors.centerIn: parent
                width: 72
                height: 72
                radius: 36
                color: Theme.scrimSoft
                visible: videoItem.initialized && !videoItem.failed
                         && media.playbackState !== MediaPlayer.PlayingState
                ContentIcon {
                    anchors.centerIn: parent
                    name: "play"
                    size: 48
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                visible: !videoItem.initialized && !videoItem.failed
                running: visible
                palette.dark: Theme.inkOnDark
            }

            ColumnLayout {
                anchors.centerIn: parent
                visible: videoItem.failed
                spacing: 8
                ContentIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "videocam"
                    color: Theme.onDarkIconMuted
                    size: 64
                }
                Label {
                    objectName: "videoFailedText"
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Failed to load video")
                    color: Theme.inkOnDark
                }
            }
        }
    }

    component BarButton: IconButton {
        id: bar
        property string iconName
        property var callback: null
        objectName: "mediaAction" + text
        visible: callback !== null && callback !== undefined
        ToolTip.visible: hovered
        ToolTip.text: text
        onClicked: callback(viewer.currentUrl)
        contentItem: Item {
            implicitWidth: 24
            implicitHeight: 24
            ContentIcon {
                anchors.centerIn: parent
                name: bar.iconName
            }
        }
    }

    RowLayout {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 4

        IconButton {
            objectName: "mediaBack"
            Accessible.name: qsTr("Back")
            onClicked: screen.close()
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                ContentIcon {
                    anchors.centerIn: parent
                    name: "back"
                }
            }
        }
        Label {
            objectName: "mediaHeading"
            visible: viewer.urls.length > 0 && text.length > 0
            text: viewer.heading
            color: Theme.inkOnDark
            font.pixelSize: viewer.title.length > 0 ? 16 : 15
            font.weight: viewer.title.length > 0 ? Font.Bold : Font.DemiBold
            elide: Text.ElideRight
            Layout.fillWidth: false
            Layout.maximumWidth: topBar.width / 2
        }
        Item { Layout.fillWidth: true }
        BarButton {
            text: qsTr("Reply")
            iconName: "reply"
            callback: viewer.urls.length > 0 ? screen.replyCallback : null
        }
        BarButton {
            text: qsTr("Save")
            iconName: "download"
            callback: viewer.urls.length > 0 ? screen.saveCallback : null
        }
        BarButton {
            text: qsTr("Forward")
            iconName: "forward"
            callback: viewer.urls.length > 0 ? screen.forwardCallback : null
        }
        BarButton {
            text: qsTr("Pin")
            iconName: "pin"
            callback: viewer.urls.length === 0 ? null
                      : screen.pinCallback !== null ? screen.pinCallback
                      : screen.pins && screen.pinMessageId !== ""
                        ? (_ => screen.pins.toggle(screen.pinMessageId)) : null
        }
    }

    ProgressBar {
        objectName: "mediaSaveProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.margins: 10
        visible: screen.mediaActions !== null && screen.mediaActions.saving
        indeterminate: visible && screen.mediaActions.saveProgress < 0
        value: visible ? Math.max(0, screen.mediaActions.saveProgress) : 0
        Accessible.name: qsTr("Saving media")
    }

    Connections {
        target: screen.mediaActions
        function onSnackRequested(text, isError) { snack.showStatus(text, isError) }
    }

    SnackBar {
        id: snack
        statusMark: true
        timeout: 3000
        bottomGap: 24
    }
}
