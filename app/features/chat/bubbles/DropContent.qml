pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// An attachment's or drop's content (its card, or the poll or event it carries) with what the
// row says about it: the caption (folded), the poll it asks, the quote and the links chip,
// together in one card when any of them is there; otherwise the content alone.
Rectangle {
    id: root

    required property var row
    // The content view.
    default property alias content: slot.data

    readonly property var _decor: BubbleRules.dropDecorations(row)
    readonly property bool _decorated: _decor.shown
    // What the card adds beside its content (its padding when it is drawn).
    readonly property real sideRoom: _decorated ? 20 : 0
    readonly property color _text: Theme.ink

    signal linksRequested(var links)

    // The content's width, at least room for a caption.
    readonly property real _innerWidth: Math.max(slot.implicitWidth, 220)

    implicitWidth: _decorated ? _innerWidth + 20 : slot.implicitWidth
    implicitHeight: _decorated ? column.height + 20 : slot.implicitHeight
    radius: 18
    color: _decorated ? (Theme.panelBackground) : "transparent"
    border.width: _decorated ? 1 : 0
    border.color: Theme.dropContentBorder

    Column {
        id: column
        x: root._decorated ? 10 : 0
        y: root._decorated ? 10 : 0
        width: root._innerWidth
        spacing: 8

        Item {
            id: slot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            width: implicitWidth
            height: implicitHeight
        }

        ExpandableCaption {
            visible: root._decorated && root._decor.caption !== ""
            width: parent.width
            text: root._decor.caption
            color: root._text
        }

        // The poll the drop carries, to read only: votes are cast on the poll itself.
        Column {
            objectName: "dropPollBlock"
            visible: root._decorated && root._decor.pollQuestion !== ""
                     && root._decor.pollOptions.length > 0
            width: parent.width
            spacing: 6
            Row {
                width: parent.width
                spacing: 6
                Text { id: pollIcon; text: "\u{1f4ca}"; font.pixelSize: 14 }
                ReadingText {
                    width: parent.width - pollIcon.width - 6
                    text: root._decor.pollQuestion
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    font.bold: true
                    color: root._text
                }
            }
            Repeater {
                model: root._decorated ? root._decor.pollOptions : []
                Row {
                    required property string modelData
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        radius: 7
                        color: "transparent"
                        border.width: 1.5
                        border.color: Theme.dropContentFileBorder
                    }
                    ReadingText {
                        width: column.width - 22
                        text: parent.modelData
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: root._text
                    }
                }
            }
        }

        Rectangle {
            visible: root._decorated && root._decor.quote !== ""
            width: parent.width
            height: quoteText.implicitHeight + 20
            radius: 8
            color: Theme.dropContentFill
            Rectangle { width: 3; height: parent.height; color: Theme.danger }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                text: "\u201d"
                font.pixelSize: 28
                color: Theme.danger
            }
            ReadingText {
                id: quoteText
                x: 12
                y: 10
                width: parent.width - 40
                text: root._decor.quote
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.italic: true
                color: root._text
            }
        }

        Rectangle {
            visible: root._decorated && root._decor.links.length > 0
            width: linksLabel.implicitWidth + 20
            height: linksLabel.implicitHeight + 10
            radius: height / 2
            color: Theme.chatLinkSoft
            Accessible.role: Accessible.Button
            Accessible.name: linksLabel.text
            Text {
                id: linksLabel
                anchors.centerIn: parent
                text: "\u{1f517} View Links (" + root._decor.links.length + ")  \u203a"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.chatLink
            }
            TapHandler { onTapped: root.linksRequested(root._decor.links) }
        }
    }
}
