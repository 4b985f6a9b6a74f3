import QtQuick
import QtQuick.Controls
import Korvantis

// The creator's overlays over a media drop, laid out in fractions of the player: story
// prompts, texts (long ones cut with "VIEW FULL TEXT"), link cards, stickers and drawings.
Item {
    id: root

    property var overlays: []
    required property MomentWatchController controller

    signal storyRequested(string body, string family, string title)
    signal fullTextRequested(string family, string text)
    signal linkRequested(var link)

    Repeater {
        model: root.overlays
        delegate: Loader {
            id: overlay
            required property var modelData
            readonly property var item: modelData
            sourceComponent: ({
                "story": storyView, "text": textView, "link": linkView,
                "sticker": stickerView, "drawing": drawingView
            })[item.type]
            x: item.type === "drawing" ? 0 : item.x * root.width - width / 2
            y: item.type === "drawing" ? 0 : item.y * root.height - height / 2
            rotation: item.type === "drawing" ? 0 : item.rotation
            scale: item.type === "drawing" ? 1 : item.scale

            Component {
                id: drawingView
                MomentStrokes {
                    width: root.width
                    height: root.height
                    strokes: root.controller.strokes(overlay.item.strokes, 1)
                }
            }
            Component {
                id: stickerView
                Image {
                    width: 118
                    height: 118
                    source: overlay.item.imageUrl
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
            }
            Component {
                id: storyView
                AbstractButton {
                    id: story
                    implicitWidth: storyRow.implicitWidth + 32
                    implicitHeight: storyRow.implicitHeight + 24
                    Accessible.name: overlay.item.title !== "" ? overlay.item.title : "Open story"
                    background: Rectangle {
                        radius: 20
                        color: Theme.momentTextCard
                        border.color: Theme.onDarkHover
                    }
                    contentItem: Item {
                        Row {
                            id: storyRow
                            anchors.centerIn: parent
                            spacing: 8
                            MomentIcon { name: "story"; size: 18; color: Theme.onDarkTextMuted }
                            Text {
                                text: overlay.item.title !== "" ? overlay.item.title : "Open story"
                                color: Theme.inkOnDark
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                        }
                    }
                    onClicked: root.storyRequested(overlay.item.body, overlay.item.fontFamily,
                                                   overlay.item.title || "Story")
                }
            }
            Component {
                id: textView
                Rectangle {
                    objectName: "momentOverlayText"
                    width: Math.min(column.implicitWidth, root.width * 0.8 - 32) + 32
                    height: column.implicitHeight + 24
                    radius: 16
                    color: overlay.item.showLinkBg ? Theme.scrimMedium : "transparent"
                    Column {
                        id: column
                        x: 16
                        y: 12
                        width: Math.min(implicitWidth, root.width * 0.8 - 32)
                        spacing: 10
                        ReadingText {
                            width: Math.min(implicitWidth, root.width * 0.8 - 32)
                            text: overlay.item.shownText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: overlay.item.color
                            font.family: overlay.item.fontFamily
                            font.pixelSize: overlay.item.fontSize
                            font.weight: overlay.item.bold ? Font.Bold : Font.Normal
                        }
                        AbstractButton {
                            objectName: "momentViewFullText"
                            visible: overlay.item.isLong === true
                            anchors.horizontalCenter: parent.horizontalCenter
                            implicitWidth: pillRow.implicitWidth + 28
                            implicitHeight: pillRow.implicitHeight + 12
                            Accessible.name: "View full text"
                            background: Rectangle {
                                radius: 12
                                color: Theme.momentChip
                                border.color: Theme.onDarkRing
                            }
                            contentItem: Item {
                                Row {
                                    id: pillRow
                                    anchors.centerIn: parent
                                    spacing: 5
                                    Text {
                                        text: "VIEW FULL TEXT"
                                        color: Theme.inkOnDark
                                        font.pixelSize: 11
                                        font.weight: Font.ExtraBold
                                        font.letterSpacing: 0.6
                                    }
                                    MomentIcon { name: "expand"; size: 13 }
                                }
                            }
                            onClicked: root.fullTextRequested(overlay.item.fontFamily,
                                                              overlay.item.fullText)
                        }
                    }
                }
            }
            Component {
                id: linkView
                AbstractButton {
                    objectName: "momentOverlayLink"
                    implicitWidth: Math.min(linkColumn.implicitWidth, root.width * 0.75 - 32) + 32
                    implicitHeight: linkColumn.implicitHeight + 24
                    Accessible.role: Accessible.Link
                    Accessible.name: overlay.item.title
                    background: Rectangle {
                        radius: 16
                        color: overlay.item.showLinkBg ? Theme.momentLoadingScrim : "transparent"
                        border.width: overlay.item.showLinkBg ? 1 : 0
                        border.color: Theme.momentLinkBorder
                    }
                    contentItem: Item {
                        Column {
                            id: linkColumn
                            x: 16
                            y: 12
                            width: Math.min(implicitWidth, root.width * 0.75 - 32)
                            spacing: 6
                            Row {
                                visible: overlay.item.customName === "" && overlay.item.domain !== ""
                                spacing: 6
                                MomentIcon { name: "link"; size: 16; color: Theme.onDarkTextMuted }
                                Text {
                                    text: overlay.item.domain
                                    elide: Text.ElideRight
                                    color: Theme.onDarkTextMuted
                                    font.pixelSize: 13
                                }
                            }
                            Row {
                                spacing: 8
                                MomentIcon {
                                    visible: overlay.item.customName !== ""
                                    name: "link"
                                    size: 18
                                    color: Theme.onDarkTextMuted
                                }
                                Text {
                                    width: Math.min(implicitWidth, root.width * 0.75 - 60)
                                    text: overlay.item.title
                                    wrapMode: Text.Wrap
                                    maximumLineCount: overlay.item.customName !== "" ? 1 : 2
                                    elide: Text.ElideRight
                                    color: Theme.inkOnDark
                                    font.pixelSize: overlay.item.customName !== "" ? 16 : 15
                                    font.weight: Font.Bold
                                }
                            }
                            Text {
                                visible: text !== ""
                                width: Math.min(implicitWidth, root.width * 0.75 - 32)
                                text: overlay.item.description
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.onDarkTextSecondary
                                font.pixelSize: 12
                            }
                        }
                    }
                    onClicked: root.linkRequested({
                        "url": root.controller.openableLink(overlay.item.url, true),
                        "title": overlay.item.title,
                        "description": overlay.item.description
                    })
                }
            }
        }
    }
}
