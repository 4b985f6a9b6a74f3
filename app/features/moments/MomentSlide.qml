import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One slide of a drop, by the view the controller chose: the audio card, the document card,
// the text or link canvas, the video (only on the current page: the view is the player), a
// zoomable picture, or the file card.
Item {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var slide
    required property var page
    required property MomentWatchController controller
    readonly property string view: slide.view || "file"
    readonly property string title: slide.title || ""
    readonly property string url: slide.url || ""
    // What the picture and the video load: a local file as a file URL.
    readonly property string source: slide.source || url

    signal storyRequested(string body, string family, string title)
    signal linkRequested(var link)

    Accessible.name: title !== "" ? title : "Drop"

    Loader {
        anchors.fill: parent
        sourceComponent: ({
            "audio": audio, "document": documentCard, "canvas": canvas, "video": video,
            "image": picture, "file": fileCard
        })[root.view]
    }

    Component {
        id: audio
        Rectangle {
            color: Theme.momentViewerBackground
            AudioMessage {
                services: root.services
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 300)
                message: ({})
                title: root.title !== "" ? root.title : "Audio Drop"
                audioUrl: root.url
            }
        }
    }

    Component {
        id: documentCard
        Rectangle {
            color: Theme.momentViewerBackground
            FileMessage {
                services: root.services
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 300)
                message: ({})
                url: root.url
                filename: root.title !== "" ? root.title : "Document Drop"
            }
        }
    }

    Component {
        id: canvas
        MomentCanvas {
            page: root.page
            controller: root.controller
            onStoryRequested: (body, family, title) => root.storyRequested(body, family, title)
            onLinkRequested: (link) => root.linkRequested(link)
        }
    }

    Component {
        id: video
        Rectangle {
            id: video_
            color: Theme.shade
            readonly property bool live: root.page.current === true && !root.page.pending
                                         && root.controller.current.locked !== true
            Loader {
                id: videoLoader
                anchors.fill: parent
                active: parent.live
                sourceComponent: ExoVideoPlayer {
                    services: root.services
                    objectName: "momentVideo"
                    url: root.source
                }
            }
            // Pause and resume with the viewer (long press, middle tap, reply bar, lock), also
            // when the viewer was paused before the video started.
            function follow() {
                const state = videoLoader.item ? videoLoader.item.playerState : null;
                if (state && root.controller.videoShouldPlay !== state.playing && !state.buffering
                        && !state.error)
                    state.togglePlayPause();
            }
            Connections {
                target: root.controller
                function onPlaybackChanged() { video_.follow() }
            }
            Connections {
                target: videoLoader.item ? videoLoader.item.playerState : null
                property bool started: false
                function onStateChanged() {
                    if (!started && videoLoader.item.playerState.playing) {
                        started = true;
                        video_.follow();
                    }
                }
            }
            MomentIcon {
                anchors.centerIn: parent
                visible: !videoLoader.active
                name: "next"
                size: 40
                color: Theme.onDarkTextFaint
            }
        }
    }

    Component {
        id: picture
        Rectangle {
            color: Theme.momentViewerBackground
            Flickable {
                id: zoomView
                objectName: "momentZoom"
                anchors.fill: parent
                contentWidth: width * image.zoom
                contentHeight: height * image.zoom
                // At scale 1 a drag reaches the pagers behind.
                interactive: image.zoom > 1.01
                clip: true
                leftMargin: interactive ? 48 : 0
                rightMargin: interactive ? 48 : 0
                topMargin: interactive ? 48 : 0
                bottomMargin: interactive ? 48 : 0

                Image {
                    id: image
                    property real zoom: 1
                    width: zoomView.width * zoom
                    height: zoomView.height * zoom
                    source: root.source
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: root.title !== "" ? root.title : "Picture"
                }
                // The zoom follows the pinch from the zoom it began at; activeScale is the
                // pinch's own factor since it began.
                PinchHandler {
                    target: null
                    // Once zoomed the view pans with one finger; it does not take a pinch over.
                    grabPermissions: PointerHandler.CanTakeOverFromAnything
                    property real startZoom: 1
                    onActiveChanged: {
                        if (active)
                            startZoom = image.zoom;
                    }
                    onActiveScaleChanged: {
                        if (active)
                            image.zoom = Math.max(1, Math.min(4, startZoom * activeScale));
                    }
                }
                WheelHandler {
                    acceptedModifiers: Qt.ControlModifier
                    onWheel: (event) => image.zoom = Math.max(1, Math.min(4, image.zoom
                                                                * (event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)))
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: image.status === Image.Loading
                visible: running
            }
            MomentIcon {
                anchors.centerIn: parent
                visible: image.status === Image.Error
                name: "warning"
                size: 48
                color: Theme.onDarkTextMuted
            }
        }
    }

    Component {
        id: fileCard
        Item {
            MomentBackdrop {
                anchors.fill: parent
                style: root.page.canvasBg || 3
            }
            // View: the file is fetched into the preview cache and shown by the file viewer;
            // Download: saved with progress (desktop notifications, else rows over the card).
            FilePreviewer {
                id: previewer
                onReady: (path, name) => {
                    const overlay = fileViewerOverlay.createObject(root, {
                        parent: root.Overlay.overlay,
                        source: Qt.resolvedUrl("../files/FileViewerScreen.qml"),
                        pageProperties: { services: root.services, filePath: path,
                                          fileName: name }
                    });
                    overlay.open();
                }
                onFailed: message => root.controller.snackRequested(message)
            }
            MomentDownloadService {
                id: downloads
                services: root.services
            }
            Component {
                id: fileViewerOverlay
                ChatOverlay {}
            }
            DownloadProgressRows {
                id: downloadRows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                service: downloads
            }
            Rectangle {
                objectName: "momentFileCard"
                anchors.centerIn: parent
                width: parent.width - 56
                height: card.implicitHeight + 36
                radius: 16
                color: Theme.onDarkHairline
                border.color: Theme.onDarkHover
                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 0
                    ContentIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: ({ "pdf": "pdf", "android": "android", "archive": "archive",
                                 "word": "doc", "sheet": "table", "slides": "slides",
                                 "article": "doc" })[root.slide.fileIcon] || "file"
                        size: 48
                        color: Theme.link
                    }
                    ReadingText {
                        Layout.topMargin: 10
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: root.slide.fileLabel || "File"
                        color: Theme.inkOnDark
                        font.family: "Poppins"
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                    ReadingText {
                        Layout.topMargin: 6
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: root.slide.fileName || ""
                        elide: Text.ElideRight
                        color: Theme.onDarkTextMuted
                        font.family: "Poppins"
                        font.pixelSize: 12
                    }
                    ReadingText {
                        Layout.topMargin: 10
                        Layout.fillWidth: true
                        visible: text !== ""
                        horizontalAlignment: Text.AlignHCenter
                        text: root.slide.fileCaption || ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        lineHeight: 1.4
                        color: Theme.momentSlideText
                        font.family: "Poppins"
                        font.pixelSize: 12
                    }
                    RowLayout {
                        Layout.topMargin: 18
                        Layout.fillWidth: true
                        spacing: 12
                        FileActionButton {
                            objectName: "momentFileView"
                            iconName: "eye"
                            label: "View"
                            busy: previewer.busy
                            onClicked: previewer.preview(root.url, root.slide.fileName || "")
                        }
                        FileActionButton {
                            objectName: "momentFileDownload"
                            visible: root.page.downloadsAllowed !== false
                            iconName: "download"
                            label: "Download"
                            busy: downloadRows.running
                            onClicked: downloads.download(root.url, root.slide.fileName || "")
                        }
                    }
                }
            }
        }
    }

    component FileActionButton: AbstractButton {
        id: button
        property string iconName
        property string label
        property bool busy: false
        Layout.fillWidth: true
        implicitHeight: 54
        enabled: !busy
        Accessible.name: label
        background: Rectangle { radius: 17; color: button.down ? Theme.lightGrey : Theme.inkOnDark }
        contentItem: Row {
            spacing: 9
            anchors.centerIn: parent
            Item {
                width: 21
                height: 21
                anchors.verticalCenter: parent.verticalCenter
                MomentIcon { visible: button.iconName === "eye"; name: "eye"; size: 21; color: Theme.shade }
                ContentIcon { visible: button.iconName !== "eye"; name: button.iconName; size: 21; color: Theme.shade }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: Theme.shade
                font.family: "Poppins"
                font.pixelSize: 14
                font.weight: Font.ExtraBold
            }
        }
    }
}
