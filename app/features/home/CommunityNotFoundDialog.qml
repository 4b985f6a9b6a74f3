import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A community link that leads nowhere.
Dialog {
    id: dialog

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    standardButtons: Dialog.Ok

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: "Community not found"
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            objectName: "communityNotFoundText"
            Layout.fillWidth: true
            text: "This community link is invalid or the community no longer exists."
            wrapMode: Text.Wrap
        }
    }
}
