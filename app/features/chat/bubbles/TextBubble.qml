import QtQuick
import Korvantis

// The text of a message with its links and mentions, beside a thin bar on the sender's side.
// A text longer than the cut shows its start, "..." and a "VIEW ALL" chip that asks for the
// full-screen viewer. Sized by explicit widths: the wrapped text's height follows its width.
Item {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property string text
    required property bool mine
    // The row's text_font_family, trimmed ("" for the shared family).
    property string fontFamily: ""
    property real maximumWidth: 300

    readonly property string _trimmed: text.trim()
    readonly property var _cut: BubbleRules.cutText(_trimmed)
    readonly property font _font: Qt.font({ family: fontFamily !== "" ? fontFamily : "Poppins",
                                            pixelSize: 16.5 })
    // The text's longest line, capped by the room there is.
    readonly property real _textWidth: Math.max(24, Math.min(maximumWidth - 11,
                                                             Math.ceil(probe.implicitWidth) + 2))

    signal viewAllRequested(string fullText)
    signal mentionTapped(string mention)

    visible: _trimmed !== ""
    implicitWidth: visible ? _textWidth + 10.5 : 0
    implicitHeight: visible ? column.height : 0

    Text {
        id: probe
        visible: false
        text: root._cut.shown
        font: root._font
    }

    Rectangle {
        x: root.mine ? root.width - width : 0
        width: 2.5
        height: column.height
        color: root.mine ? Theme.chosen : (Theme.textBubbleTheirs)
    }

    Column {
        id: column
        x: root.mine ? 0 : 10.5
        width: root._textWidth
        spacing: 6

        SmartLinkText {
            services: root.services
            objectName: "messageText"
            width: root._textWidth
            text: root._cut.shown
            font: root._font
            color: root.mine ? (Theme.text)
                             : (Theme.textBubbleText)
            textAlign: root.mine ? Text.AlignRight : Text.AlignLeft
            mentionColor: Theme.textBubbleMention
            mentionWeight: Font.Bold
            onMentionTapped: (mention) => root.mentionTapped(mention)
        }

        Rectangle {
            objectName: "viewAllChip"
            visible: root._cut.cut
            x: root.mine ? parent.width - width : 0
            width: viewAll.implicitWidth + 20
            height: viewAll.implicitHeight + 8
            radius: height / 2
            color: Theme.chatLinkSoft
            Accessible.role: Accessible.Button
            Accessible.name: "View all"
            Text {
                id: viewAll
                anchors.centerIn: parent
                text: "VIEW ALL  \u2922"
                font.pixelSize: 11
                font.bold: true
                color: Theme.chatLink
            }
            TapHandler { onTapped: root.viewAllRequested(root._trimmed) }
        }
    }
}
