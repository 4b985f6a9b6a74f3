import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A message's whole text, selectable, with copy and, for the sender, "Edit Text", which hands
// the stored text to the composer. Always dark.
Rectangle {
    id: viewer

    required property string fullText
    // The row's text_font_family ("" for the default family).
    property string fontFamily: ""
    property bool canEdit: false

    signal closeRequested()
    signal editRequested()

    color: Theme.nightPage

    component BarButton: IconButton {
        id: barButton
        property string tip
        Accessible.name: tip
        ToolTip.visible: hovered
        ToolTip.text: tip
        font.pixelSize: 20
        hoverTint: Theme.inkOnDark
        contentItem: Text {
            text: barButton.text
            font: barButton.font
            color: Theme.inkOnDark
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    function copy(note) {
        // The text area holds the whole text: its own copy reaches the system clipboard.
        body.selectAll();
        body.copy();
        body.deselect();
        notice.text = note;
        notice.visible = true;
        noticeTimer.interval = note === "Copied!" ? 1000 : 2000;
        noticeTimer.restart();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            BarButton {
                objectName: "viewerClose"
                text: "\u2715"
                tip: "Close"
                onClicked: viewer.closeRequested()
            }
            ReadingText {
                text: "Full Text Preview"
                color: Theme.inkOnDark
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            BarButton {
                objectName: "viewerCopy"
                text: "\u2398"
                tip: "Copy Text"
                onClicked: viewer.copy("Text copied to clipboard!")
            }
            BarButton {
                objectName: "viewerEdit"
                visible: viewer.canEdit
                text: "\u270e"
                tip: "Edit Text"
                onClicked: {
                    viewer.editRequested();
                    viewer.closeRequested();
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            TextArea {
                id: body
                objectName: "viewerText"
                text: viewer.fullText
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                color: Theme.inkOnDark
                font.pixelSize: 16
                font.family: viewer.fontFamily !== "" ? viewer.fontFamily : Theme.fontFamily
                background: null
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            ReadingText {
                objectName: "viewerCount"
                text: viewer.fullText.length.toLocaleString(Qt.locale("en_US"), "f", 0)
                      + " / 50,000 characters"
                color: Theme.chatIconMuted
                font.pixelSize: 12
                Layout.fillWidth: true
            }
            Button {
                text: "\u2398 COPY"
                flat: true
                Accessible.name: "Copy"
                palette.buttonText: Theme.textViewerAction
                onClicked: viewer.copy("Copied!")
            }
        }
    }

    Rectangle {
        id: notice
        property alias text: noticeText.text
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 64
        width: noticeText.implicitWidth + 32
        height: noticeText.implicitHeight + 16
        radius: 8
        color: Theme.textViewerNotice
        Text {
            id: noticeText
            anchors.centerIn: parent
            color: Theme.inkOnDark
            font.pixelSize: 13
        }
        Timer {
            id: noticeTimer
            onTriggered: notice.visible = false
        }
    }
}
