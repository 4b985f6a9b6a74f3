import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Under one's own message whose send failed: "Not sent" with Retry and Delete.
RowLayout {
    id: strip

    signal retryRequested()
    signal deleteRequested()

    objectName: "sendFailedStrip"
    spacing: 8
    ReadingText { text: "! Not sent"; font.pixelSize: 12; color: Theme.warmRed }
    Button {
        objectName: "sendFailedRetry"
        flat: true
        text: "Retry"
        Accessible.name: "Retry sending"
        onClicked: strip.retryRequested()
    }
    Button {
        objectName: "sendFailedDelete"
        flat: true
        text: "Delete"
        Accessible.name: "Delete unsent message"
        onClicked: strip.deleteRequested()
    }
}
