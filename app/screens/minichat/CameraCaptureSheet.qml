import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia

// Takes one photo with the host's camera for the mini chat: a live preview, a shutter and a
// close button. The camera runs only while the sheet is open; the photo is written to the temp
// folder and handed on with captured(path).
Popup {
    id: sheet

    objectName: "cameraCaptureSheet"

    signal captured(string path)
    signal failed(string message)

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "black" }

    function _localFolder() {
        const url = StandardPaths.writableLocation(StandardPaths.TempLocation).toString();
        return decodeURIComponent(url.replace(/^file:\/\//, ""));
    }

    CaptureSession {
        camera: Camera {
            active: sheet.opened
        }
        imageCapture: ImageCapture {
            id: capture
            onImageSaved: (requestId, path) => {
                sheet.close();
                sheet.captured(path);
            }
            onErrorOccurred: (requestId, error, message) => {
                sheet.close();
                sheet.failed(qsTr("Could not take the photo: ") + message);
            }
        }
        videoOutput: preview
    }

    VideoOutput {
        id: preview
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    RoundButton {
        objectName: "cameraClose"
        Accessible.name: qsTr("Close")
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
        text: "\u2715"
        onClicked: sheet.close()
    }

    RoundButton {
        objectName: "cameraShutter"
        Accessible.name: qsTr("Take photo")
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: 72
        height: 72
        enabled: capture.readyForCapture
        onClicked: capture.captureToFile(sheet._localFolder() + "/korvantis-camera-" + Date.now()
                                         + ".jpg")
    }
}
