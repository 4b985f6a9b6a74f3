import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Shown once per installation in a wide window.
DialogCard {
    id: dialog

    readonly property color _textColor: Theme.text

    maxWidth: 420
    fill: Theme.homeFloatingCard
    padding: 12
    topPadding: 20
    bottomPadding: 0
    accessibleName: "Early Access"

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            Layout.fillWidth: true
            Layout.bottomMargin: 2
            text: "\u{1F5A5}"
            font.pixelSize: 32
            horizontalAlignment: Text.AlignHCenter
            color: dialog._textColor
        }
        Label {
            Layout.fillWidth: true
            text: "Early Access"
            font.bold: true
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
            color: dialog._textColor
        }
        Label {
            objectName: "earlyAccessText"
            Layout.fillWidth: true
            text: "Some features may malfunction and some PC controls are missing in this early access version.\n\nPlease bear with us and wait for the final launched desktop version on Aug 9, 2026."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: dialog._textColor
            opacity: 0.75
        }
        Button {
            objectName: "earlyAccessButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            Layout.bottomMargin: 16
            text: "I Understand"
            // The keys start here: Enter closes the dialog without a Tab first.
            focus: true
            highlighted: true
            onClicked: dialog.close()
        }
    }
}
