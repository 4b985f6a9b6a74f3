import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Korvantis

// One photo from the default camera: the viewfinder, take or cancel. Offered only where a camera
// exists; the camera and its session exist only while the sheet is open.
OverlayPage {
    id: sheet

    // The photo's local path.
    signal captured(string path)

    objectName: "cameraCaptureSheet"
    fill: Theme.shade
    accessibleName: "Camera"

    contentItem: Loader {
        active: sheet.visible
        sourceComponent: Item {
            CaptureSession {
                camera: Camera { active: true }
                imageCapture: ImageCapture {
                    id: capture
                    onImageSaved: (requestId, path) => {
                        sheet.close();
                        sheet.captured(path);
                    }
                    onErrorOccurred: (requestId, error, message) => {
                        console.warn("[CommunityMessages] Quick capture failed:", message);
                        sheet.close();
                    }
                }
                videoOutput: viewfinder
            }
            VideoOutput {
                id: viewfinder
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
            }
            RowLayout {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottomMargin: 24
                spacing: 40
                Button {
                    text: "Cancel"
                    Accessible.name: "Cancel"
                    onClicked: sheet.close()
                }
                RoundButton {
                    objectName: "cameraShutter"
                    implicitWidth: 72
                    implicitHeight: 72
                    Accessible.name: "Take photo"
                    enabled: capture.readyForCapture
                    onClicked: capture.captureToFile("")
                }
            }
        }
    }
}
