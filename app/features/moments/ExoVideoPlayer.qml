import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One video played by the shared player: its picture, a buffering spinner, an error panel with
// Retry, and fading controls (play and pause, seek bar, time, speed chip, full screen).
Rectangle {
    id: view

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property string url

    // The view's state (tests read it).
    readonly property ExoVideoPlayerState playerState: player
    property bool controlsVisible: false
    property bool fullScreen: false

    color: Theme.shade

    ExoVideoPlayerState {
        id: player
        services: view.services
        url: view.url
        // The item, not its sink: the player lets go of the sink as the item goes.
        surface: videoOutput
    }

    // After the first frame has been drawn: load and play. A timer of the view never fires
    // once the view is gone.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            player.start();
            view.scheduleHideControls();
        }
    }
    Component.onDestruction: {
        player.close();
        // Its player and frames are given back to the system a little after the view.
        MemoryReclaimer.pageClosed();
    }

    function showControls() {
        hideTimer.stop();
        overlay.opacity = 0;
        fadeIn.restart();
        controlsVisible = true;
        scheduleHideControls();
    }
    function scheduleHideControls() {
        hideTimer.restart();
    }
    function togglePlayPause() {
        player.togglePlayPause();
        showControls();
    }
    function toggleFullScreen() {
        fullScreen = !fullScreen;
        showControls();
    }

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: {
            if (!player.playing || player.dragging)
                return;
            fadeOut.restart();
            view.controlsVisible = false;
        }
    }
    NumberAnimation { id: fadeIn; target: overlay; property: "opacity"; to: 1; duration: 250 }
    NumberAnimation { id: fadeOut; target: overlay; property: "opacity"; to: 0; duration: 250 }

    TapHandler {
        onTapped: view.showControls()
    }
    TapTarget {
        Accessible.name: "Show video controls"
        onActivated: view.showControls()
    }

    VideoFrameView {
        id: videoOutput
        objectName: "videoSurface"
        anchors.fill: parent
    }

    ContentIcon {
        anchors.centerIn: parent
        visible: player.buffering && !player.error
        name: "play_circle"
        color: Theme.onDarkIconMuted
        size: 64
    }

    BusyIndicator {
        objectName: "videoSpinner"
        anchors.centerIn: parent
        width: 48
        height: 48
        visible: player.buffering && !player.error
        running: visible
        palette.dark: Theme.link
    }

    ColumnLayout {
        objectName: "videoErrorPanel"
        // Retry takes the play button's place, the message stands above it: the lower part of
        // the picture stays free for what the screen lays over it (the viewer's caption).
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.verticalCenter
        anchors.bottomMargin: -32
        width: Math.min(parent.width - 32, 320)
        visible: player.error
        spacing: 8
        ContentIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error"
            color: Theme.brightRed
            size: 48
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Playback failed")
            color: Theme.inkOnDark
            font.family: "Poppins"
            font.bold: true
        }
        Label {
            objectName: "videoErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: player.errorText
            color: Theme.onDarkTextSecondary
            font.family: "Poppins"
            font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Button {
            objectName: "videoRetryButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Retry")
            Accessible.name: text
            palette.button: Theme.link
            palette.buttonText: Theme.inkOnDark
            onClicked: player.retry()
        }
    }

    Item {
        id: overlay
        objectName: "videoControls"
        anchors.fill: parent
        visible: !player.error && opacity > 0
        enabled: view.controlsVisible
        opacity: 0

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 140
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.scrimViewer }
            }
        }

        IconButton {
            objectName: "videoPlayPause"
            anchors.centerIn: parent
            width: 64
            height: 64
            Accessible.name: player.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: view.togglePlayPause()
            fill: Theme.scrimMedium
            outline: Theme.onDarkTextSecondary
            contentItem: Item {
                ContentIcon {
                    anchors.centerIn: parent
                    name: player.playing ? "pause" : "play"
                    size: 44
                }
            }
        }

        IconButton {
            objectName: "videoFullScreen"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 16
            visible: !view.fullScreen
            Accessible.name: qsTr("Full screen")
            onClicked: view.toggleFullScreen()
            fill: Theme.scrimSoft
            contentItem: Item {
                ContentIcon {
                    anchors.centerIn: parent
                    name: "fullscreen"
                    size: 20
                }
            }
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            spacing: 4

            Slider {
                id: seekBar
                objectName: "videoSeekBar"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: player.progressFraction
                Accessible.name: qsTr("Seek")
                onPressedChanged: {
                    if (pressed) {
                        player.beginDrag();
                        hideTimer.stop();
                    } else {
                        player.endDrag();
                        view.scheduleHideControls();
                    }
                }
                onMoved: player.dragTo(value)
                palette.dark: Theme.link
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "videoTime"
                    text: player.timeText
                    color: Theme.inkOnDark
                    font.family: "Poppins"
                    font.pixelSize: 12
                }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    objectName: "videoSpeedChip"
                    Accessible.name: qsTr("Playback speed %1").arg(player.speedText)
                    onClicked: view.cycleSpeed()
                    implicitWidth: speedLabel.implicitWidth + 20
                    implicitHeight: speedLabel.implicitHeight + 8
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.momentVideoPanel
                    }
                    contentItem: Label {
                        id: speedLabel
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: player.speedText
                        color: Theme.inkOnDark
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
        }
    }

    IconButton {
        objectName: "videoExitFullScreen"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        visible: view.fullScreen
        Accessible.name: qsTr("Exit full screen")
        onClicked: view.toggleFullScreen()
        fill: Theme.scrimSoft
        contentItem: Item {
            ContentIcon {
                anchors.centerIn: parent
                name: "fullscreen_exit"
                size: 20
            }
        }
    }

    function cycleSpeed() {
        player.cycleSpeed();
    }
}
