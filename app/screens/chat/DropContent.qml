import QtQuick
import Korvantis

// An attachment or drop with what the row says about it: the card, then the caption (folded),
// the quote and the links chip, together in one card when any of them is there.
Rectangle {
    id: root

    property bool isLight: true
    required property var row
    required property string look
    required property bool mine
    required property string messageText
    property bool ownPendingCopy: false

    readonly property var _decor: BubbleRules.dropDecorations(row)
    readonly property bool _decorated: _decor.caption !== "" || _decor.quote !== ""
                                       || _decor.links.length > 0

    signal momentRequested(var row)
    signal linksRequested(var links)

    // The card's width, at least room for a caption, at most 300.
    readonly property real _innerWidth: Math.min(300, Math.max(card.implicitWidth, 220))

    implicitWidth: _decorated ? _innerWidth + 20 : card.implicitWidth
    implicitHeight: _decorated ? column.height + 20 : card.implicitHeight
    radius: 18
    color: _decorated ? (isLight ? "white" : "#1a1d24") : "transparent"
    border.width: _decorated ? 1 : 0
    border.color: isLight ? "#e5e7eb" : "#2b2f36"

    Column {
        id: column
        x: root._decorated ? 10 : 0
        y: root._decorated ? 10 : 0
        width: root._innerWidth
        spacing: 8

        AttachmentCard {
            id: card
            width: implicitWidth
            height: implicitHeight
            isLight: root.isLight
            row: root.row
            look: root.look
            mine: root.mine
            ownPendingCopy: root.ownPendingCopy
            onMomentRequested: (row) => root.momentRequested(row)
        }

        ExpandableCaption {
            visible: root._decor.caption !== ""
            width: parent.width
            text: root._decor.caption
            color: root.isLight ? "#111318" : "white"
        }

        Rectangle {
            visible: root._decor.quote !== ""
            width: parent.width
            height: quoteText.implicitHeight + 20
            radius: 8
            color: root.isLight ? "#fff1f2" : "#2a1a1d"
            Rectangle { width: 3; height: parent.height; color: "#ef4444" }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                text: "\u201d"
                font.pixelSize: 28
                color: "#ef4444"
            }
            Text {
                id: quoteText
                x: 12
                y: 10
                width: parent.width - 40
                text: root._decor.quote
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.italic: true
                color: root.isLight ? "#111318" : "white"
            }
        }

        Rectangle {
            visible: root._decor.links.length > 0
            width: linksLabel.implicitWidth + 20
            height: linksLabel.implicitHeight + 10
            radius: height / 2
            color: Qt.rgba(0.16, 0.47, 1, 0.1)
            Accessible.role: Accessible.Button
            Accessible.name: linksLabel.text
            Text {
                id: linksLabel
                anchors.centerIn: parent
                text: "\u{1f517} View Links (" + root._decor.links.length + ")  \u203a"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: "#2979FF"
            }
            TapHandler { onTapped: root.linksRequested(root._decor.links) }
        }
    }
}
