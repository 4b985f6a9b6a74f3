pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A shared picture or video over the whole window: black, a top bar with back, the title
// ("Photo", "Video", "GIF" or "Sticker") and share, and the picture fitted inside, zoomed by
// pinch or wheel and panned when zoomed. GIFs and videos play only while the viewer is open.
OverlayPage {
    id: viewer

    // The context the video player runs in.
    property ServicesContextHolder services
    property string address
    property string title

    signal shareRequested(string address)

    function show(url, heading) {
        address = url;
        title = heading;
        frame.scale = 1;
        frame.x = 0;
        frame.y = 0;
        open();
    }

    objectName: "sharedContentViewer"
    fill: Theme.shade

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Accessible.role: Accessible.Pane
        Accessible.name: viewer.title

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: Ui.h(56)
            spacing: Ui.w(4)
            IconButton {
                objectName: "viewerBackButton"
                padding: 6
                size: Ui.w(24) + 12
                Accessible.name: "Back"
                contentItem: SharedContentIcon { name: "back"; size: Ui.w(24); color: Theme.inkOnDark }
                onClicked: viewer.close()
            }
            Text {
                objectName: "viewerTitle"
                Layout.fillWidth: true
                text: viewer.title
                color: Theme.inkOnDark
                font.pixelSize: Ui.sp(17)
                font.weight: Font.DemiBold
            }
            IconButton {
                objectName: "viewerShareButton"
                padding: 6
                size: Ui.w(22) + 12
                Accessible.name: "Share"
                contentItem: SharedContentIcon { name: "share"; size: Ui.w(22); color: Theme.inkOnDark }
                onClicked: viewer.shareRequested(viewer.address)
            }
        }
        Item {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            readonly property bool moving: viewer.title === "GIF"
            readonly property bool video: viewer.title === "Video"
            readonly property int status: video ? Image.Null
                : moving ? movingPicture.status : stillPicture.status

            // Made while a video is shown, destroyed (its player let go) as the viewer closes.
            // By its file: an inline component bound to this file cannot be made in the popup.
            Loader {
                objectName: "viewerVideo"
                anchors.fill: parent
                readonly property bool wanted: viewer.opened && stage.video
                onWantedChanged: {
                    if (wanted)
                        setSource(Qt.resolvedUrl("../moments/ExoVideoPlayer.qml"),
                                  { services: viewer.services, url: viewer.address,
                                    color: "transparent" });
                    else
                        source = "";
                }
            }

            // Scaled and moved as a whole; GIFs animate, other pictures stay still.
            Item {
                id: frame
                width: stage.width
                height: stage.height

                Image {
                    id: stillPicture
                    objectName: "viewerPicture"
                    anchors.fill: parent
                    visible: !stage.moving && !stage.video
                    source: viewer.opened && !stage.moving && !stage.video ? viewer.address : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: viewer.title
                }
                AnimatedImage {
                    id: movingPicture
                    anchors.fill: parent
                    visible: stage.moving
                    source: viewer.opened && stage.moving ? viewer.address : ""
                    playing: viewer.opened && stage.moving
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: viewer.title
                }
                PinchHandler {
                    target: frame
                    minimumScale: 1
                    maximumScale: 5
                }
                DragHandler {
                    target: frame
                    enabled: frame.scale > 1
                }
                WheelHandler {
                    target: null
                    onWheel: event => {
                        const factor = event.angleDelta.y > 0 ? 1.2 : 1 / 1.2;
                        frame.scale = Math.max(1, Math.min(5, frame.scale * factor));
                        if (frame.scale === 1) {
                            frame.x = 0;
                            frame.y = 0;
                        }
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: Ui.w(32)
                height: Ui.w(32)
                running: stage.status === Image.Loading
                visible: running
            }
            SharedContentIcon {
                objectName: "viewerFailed"
                anchors.centerIn: parent
                visible: stage.status === Image.Error
                name: viewer.title === "Photo" ? "broken" : "gif"
                size: Ui.w(96)
                color: Theme.inkOnDark
                opacity: 0.3
            }
        }
    }
}
