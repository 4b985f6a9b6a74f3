import QtQuick
import QtQuick.Controls
import Korvantis

// A text or link drop: its background gradient and a stage with the canvas's proportions,
// scaled to fit and centred, holding the elements in paint order.
Item {
    id: root

    required property var page
    required property MomentWatchController controller
    readonly property var items: page.canvasItems || []
    readonly property real canvasWidth: page.canvasWidth || 360
    readonly property real canvasHeight: page.canvasHeight || 500
    readonly property real factor: Math.min(width / canvasWidth, height / canvasHeight)

    signal storyRequested(string body, string family, string title)
    signal linkRequested(var link)

    MomentBackdrop {
        anchors.fill: parent
        style: root.page.canvasBg || 1
    }

    ReadingText {
        anchors.centerIn: parent
        visible: root.items.length === 0
        text: "Loading drop..."
        color: Theme.onDarkTextSoft
        font.family: "Poppins"
        font.pixelSize: 14
        font.weight: Font.Bold
    }

    Item {
        id: stage
        objectName: "momentStage"
        width: root.canvasWidth * root.factor
        height: root.canvasHeight * root.factor
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (1 - entrance) * 18
        property real entrance: 0
        opacity: entrance
        NumberAnimation on entrance { from: 0; to: 1; duration: 420; easing.type: Easing.OutCubic }

        Repeater {
            model: root.items
            delegate: Loader {
                id: element
                required property int index
                required property var modelData
                readonly property var item: modelData
                sourceComponent: item.type === "drawing" ? drawingView
                               : item.type === "sticker" || item.type === "gif" ? stickerView
                               : item.story ? storyView
                               : item.type === "link" ? linkView : textView
                x: item.type === "drawing" ? 0 : item.x * stage.width - width / 2
                y: item.type === "drawing" ? 0 : item.y * stage.height - height / 2
                rotation: item.type === "drawing" ? 0 : item.rotation
                scale: item.type === "drawing" ? 1 : item.scale
                z: index

                Component {
                    id: drawingView
                    MomentStrokes {
                        width: stage.width
                        height: stage.height
                        strokes: root.controller.strokes(element.item.strokes, root.factor)
                    }
                }
                Component {
                    id: stickerView
                    Image {
                        width: 160 * root.factor
                        height: 160 * root.factor
                        source: element.item.imageUrl
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                }
                Component {
                    id: storyView
                    StoryButton {
                        radius: 22
                        weight: Font.ExtraBold
                        title: element.item.storyTitle
                        onClicked: root.storyRequested(element.item.storyBody,
                                                       element.item.fontFamily,
                                                       element.item.storyTitle || "Story")
                    }
                }
                Component {
                    id: linkView
                    Rectangle {
                        objectName: "momentCanvasLink"
                        readonly property real f: root.factor
                        readonly property real s: element.item.fontSize
                        width: Math.min(column.implicitWidth + 28 * f, stage.width * 0.82)
                        height: column.implicitHeight + 22 * f
                        radius: 15 * f
                        color: element.item.showLinkBg ? Theme.scrimDeep : "transparent"
                        Accessible.role: Accessible.Link
                        Accessible.name: element.item.linkTitle
                        Column {
                            id: column
                            x: 14 * parent.f
                            y: 11 * parent.f
                            width: Math.min(implicitWidth, stage.width * 0.82 - 28 * parent.f)
                            spacing: 6 * parent.f
                            Row {
                                spacing: 6 * column.parent.f
                                MomentIcon {
                                    name: "link"
                                    size: 16 * column.parent.f
                                    color: Theme.onDarkTextMuted
                                }
                                ReadingText {
                                    text: element.item.linkTitle
                                    width: Math.min(implicitWidth, stage.width * 0.7)
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: Theme.inkOnDark
                                    font.family: element.item.fontFamily || "Poppins"
                                    font.pixelSize: Math.max(9, Math.min(22, column.parent.s * column.parent.f))
                                    font.weight: Font.ExtraBold
                                }
                            }
                            ReadingText {
                                visible: text !== ""
                                text: element.item.linkDomain
                                width: Math.min(implicitWidth, stage.width * 0.7)
                                elide: Text.ElideRight
                                color: Theme.onDarkTextMuted
                                font.family: element.item.fontFamily || "Poppins"
                                font.pixelSize: Math.max(7, Math.min(15, (column.parent.s - 5) * column.parent.f))
                                font.weight: Font.DemiBold
                            }
                            ReadingText {
                                visible: text !== ""
                                text: element.item.linkDescription
                                width: Math.min(implicitWidth, stage.width * 0.7)
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.onDarkTextSecondary
                                font.family: element.item.fontFamily || "Poppins"
                                font.pixelSize: Math.max(7, Math.min(13, (column.parent.s - 7) * column.parent.f))
                            }
                        }
                        TapHandler {
                            // Takes the press, so the viewer's tap zones beneath stay still.
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            onTapped: root.linkRequested({
                                "url": root.controller.openableLink(element.item.linkUrl, true),
                                "title": element.item.linkTitle,
                                "description": element.item.linkDescription
                            })
                        }
                    }
                }
                Component {
                    id: textView
                    ReadingText {
                        text: element.item.text
                        width: Math.min(implicitWidth, stage.width * 0.82)
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        lineHeight: 1.18
                        color: element.item.color
                        font.family: element.item.fontFamily || "Poppins"
                        font.pixelSize: Math.max(6, Math.min(120, element.item.fontSize * root.factor))
                        font.weight: element.item.bold ? Font.Bold : Font.Normal
                    }
                }
            }
        }
    }

    component StoryButton: AbstractButton {
        id: button
        property string title
        property real radius: 20
        property int weight: Font.Bold
        padding: 0
        implicitWidth: row.implicitWidth + 36
        implicitHeight: row.implicitHeight + 26
        Accessible.name: title !== "" ? title : "Open story"
        background: Rectangle {
            radius: button.radius
            color: Theme.momentCanvasCard
        }
        contentItem: Item {
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 8
                MomentIcon { name: "story"; size: 18; color: Theme.onDarkTextMuted }
                Text {
                    text: button.title !== "" ? button.title : "Open story"
                    color: Theme.inkOnDark
                    font.family: "Poppins"
                    font.pixelSize: 15
                    font.weight: button.weight
                }
            }
        }
    }
}
