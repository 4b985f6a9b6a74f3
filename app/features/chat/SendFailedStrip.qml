import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Under one's own voice note whose insert failed: "Not sent" with Retry and Delete.
RowLayout {
    id: strip

    // The chat's AttachmentSender and the copy's local id.
    property var sender: null
    property string localId: ""

    objectName: "sendFailedStrip"
    spacing: 8
    Text { text: "! Not sent"; font.pixelSize: 12; color: Theme.recordingRed }
    Button {
        objectName: "sendFailedRetry"
        flat: true
        text: "Retry"
        Accessible.name: "Retry sending"
        onClicked: if (strip.sender) strip.sender.retryVoiceNote(strip.localId)
    }
    Button {
        objectName: "sendFailedDelete"
        flat: true
        text: "Delete"
        Accessible.name: "Delete unsent message"
        onClicked: if (strip.sender) strip.sender.deleteVoiceNote(strip.localId)
    }
}
