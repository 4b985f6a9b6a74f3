import QtQuick
import Korvantis

// A drop's caption as Markdown, folded to five lines or 220 characters with "View more".
Column {
    id: root

    required property string text
    property color color: Theme.nearBlack
    property bool expanded: false

    readonly property var _fold: BubbleRules.fold(text, expanded)

    spacing: 4

    ReadingText {
        objectName: "captionText"
        width: root.width
        text: root._fold.shown
        textFormat: Text.MarkdownText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        font.weight: Font.Medium
        lineHeight: 1.4
        color: root.color
        linkColor: Theme.chatLink
        // Only web and mail links leave the program.
        onLinkActivated: (link) => {
            if (BubbleRules.openable(link))
                Qt.openUrlExternally(link);
        }
        HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }

    Text {
        objectName: "captionToggle"
        visible: root._fold.foldable
        text: root.expanded ? "View less" : "View more"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.chatLink
        Accessible.role: Accessible.Button
        Accessible.name: text
        TapHandler { onTapped: root.expanded = !root.expanded }
    }
}
