import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvantis

// The chat's roads to sending files and voice notes: the source drawer, the camera, the pre-send
// screen (whose caption sends the files) and the voice note's confirmation sheet.
Item {
    id: flows

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The chat's CommunityMessagesScreenState.
    property var chat: null
    property string communityName: ""

    readonly property var voice: chat ? chat.voice : null
    // Desktops often have no camera: the camera entries show only where one is found. The media
    // devices are looked at once the user turns to the composer (probeCamera), not before: that
    // look opens the system's audio service.
    readonly property bool hasCamera: deviceProbe.item !== null && deviceProbe.item.videoInputs.length > 0
    property bool _probed: false

    function probeCamera() { _probed = true; }

    function openDrawer() {
        if (_drawer === null) {
            _drawer = drawerComponent.createObject(flows, { services: flows.services });
            // Bound here: a binding among the initial values would be stored as a function.
            _drawer.recentFiles = Qt.binding(() => flows.chat ? flows.chat.recentFiles : null);
            _drawer.picked.connect(paths => {
                flows.chat.recentFiles.remember(paths);
                flows.openPreSend(paths);
            });
        }
        _drawer.open();
    }
    function quickCapture() {
        if (hasCamera)
            camera.open();
    }
    // Shows `paths` full-screen; its send hands them and the caption to the chat's sender.
    function openPreSend(paths) {
        if (!chat || paths.length === 0)
            return null;
        const overlay = overlayComponent.createObject(flows, {
            parent: Overlay.overlay,
            source: Qt.resolvedUrl("AttachmentPreSendScreen.qml"),
            pageProperties: {
                files: paths,
                title: flows.communityName,
            }
        });
        overlay.page.sendRequested.connect(caption => {
            if (flows.chat && flows.chat.attachments)
                flows.chat.attachments.sendFiles(paths, caption);
        });
        overlay.open();
        return overlay;
    }

    Loader {
        id: deviceProbe
        active: flows._probed
        sourceComponent: MediaDevices {}
    }

    Component {
        id: overlayComponent
        ChatOverlay {}
    }

    // The source drawer is made the first time it opens and goes with the chat.
    property AttachmentSourceDrawer _drawer: null
    Component {
        id: drawerComponent
        AttachmentSourceDrawer {}
    }

    // Loaded on demand: the camera pipeline is made only when a photo is wanted.
    Loader {
        id: cameraLoader
        active: false
        sourceComponent: CameraCaptureSheet {
            parent: Overlay.overlay
            onCaptured: path => flows.openPreSend([path])
        }
    }
    QtObject {
        id: camera
        function open() {
            cameraLoader.active = true;
            cameraLoader.item.open();
        }
    }

    VoiceNoteSheet {
        id: voiceSheet
        parent: Overlay.overlay
        voice: flows.voice
    }
    Connections {
        target: flows.voice
        function onConfirmingChanged() {
            if (flows.voice.confirming)
                voiceSheet.open();
            else if (voiceSheet.visible)
                voiceSheet.close();
        }
    }
}
