import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A community link that leads nowhere.
DialogCard {
    id: dialog

    maxWidth: 320
    accessibleName: "Community not found"

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: "Community not found"
            color: Theme.ink
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            objectName: "communityNotFoundText"
            Layout.fillWidth: true
            text: "This community link is invalid or the community no longer exists."
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        TextButton {
            objectName: "communityNotFoundOk"
            Layout.alignment: Qt.AlignRight
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
