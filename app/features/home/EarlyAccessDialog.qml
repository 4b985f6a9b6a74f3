import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Shown once per installation in a wide window.
Dialog {
    id: dialog


    readonly property color _textColor: Theme.text

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        radius: 20
        color: Theme.homeFloatingCard
    }

    header: Label {
        topPadding: 20
        text: "\u{1F5A5}"
        font.pixelSize: 32
        horizontalAlignment: Text.AlignHCenter
        color: dialog._textColor
    }

    contentItem: ColumnLayout {
        spacing: 10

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
    }

    footer: Item {
        implicitHeight: understand.implicitHeight + 32

        Button {
            id: understand
            objectName: "earlyAccessButton"
            anchors.centerIn: parent
            text: "I Understand"
            highlighted: true
            onClicked: dialog.close()
        }
    }
}
