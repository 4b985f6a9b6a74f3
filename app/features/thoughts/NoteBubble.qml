import QtQuick
import QtQuick.Controls
import Korvantis

// One note of the strip: its picture tile (GIF, sticker, photo) or the author's avatar in the
// dashed ring, the text in a thought bubble over it, the emoji at the top right, the name under
// it. A tap opens the note.
AbstractButton {
    id: bubble

    required property string key
    required property bool isOwn
    required property string label
    required property bool visual
    required property string visualUrl
    required property bool sticker
    required property string thought
    required property string emoji
    required property string avatar
    required property string initial
    required property real boxWidth
    required property real boxHeight

    objectName: "noteBubble_" + key
    Accessible.role: Accessible.Button
    Accessible.name: "Thought of " + bubble.label
                     + (bubble.thought !== "" ? ": " + bubble.thought : "")
    width: boxWidth
    height: 120
    hoverEnabled: true

    Item {
        anchors.fill: parent
        Item {
            id: box
            width: bubble.boxWidth
            height: bubble.boxHeight
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0

            Rectangle {
                id: tile
                visible: bubble.visual
                width: 70
                height: 70
                radius: 18
                clip: true
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                color: Theme.withAlpha(Theme.inkOnDark, 0.06)
                AnimatedImage {
                    anchors.fill: parent
                    source: bubble.visual ? bubble.visualUrl : ""
                    fillMode: bubble.sticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                    asynchronous: true
                    // Stops when the strip is not on screen.
                    playing: bubble.visible && status === AnimatedImage.Ready
                }
            }

            Item {
                visible: !bubble.visual
                width: 56
                height: 56
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                DashedRing {
                    anchors.fill: parent
                    color: Theme.withAlpha(Theme.text, 0.6)
                }
                Avatar {
                    anchors.centerIn: parent
                    size: 44
                    source: bubble.avatar
                    letter: bubble.initial
                    discColor: Theme.text
                    inkColor: Theme.textInverse
                }
            }

            Rectangle {
                id: thoughtBox
                visible: bubble.thought !== ""
                x: -20
                width: parent.width + 40
                height: Math.min(38, thoughtText.implicitHeight + 10)
                radius: 14
                color: Theme.sheetBackground
                border.width: 1
                border.color: Theme.sheetBorder
                Label {
                    id: thoughtText
                    objectName: "noteBubbleText"
                    anchors.fill: parent
                    anchors.margins: 5
                    text: bubble.thought
                    font.family: "Poppins"
                    font.pixelSize: 9
                    font.bold: true
                    color: Theme.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                Rectangle {
                    x: 24
                    y: parent.height + 1
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.sheetBackground
                    border.width: 1
                    border.color: Theme.sheetBorder
                }
            }

            Text {
                visible: bubble.emoji !== ""
                width: 20
                height: 20
                anchors.right: parent.right
                anchors.top: bubble.visual ? tile.top : parent.bottom
                anchors.topMargin: bubble.visual ? -6 : -56
                text: bubble.emoji
                font.pixelSize: 16
                rotation: -0.3 * 180 / Math.PI
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Label {
            objectName: "noteBubbleLabel"
            width: 70
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: box.bottom
            anchors.topMargin: 4
            text: bubble.label
            font.family: "Poppins"
            font.pixelSize: 11
            color: Theme.text
            opacity: 0.8
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
        }
    }

    background: Rectangle {
        radius: 12
        color: bubble.hovered ? Theme.withAlpha(Theme.text, 0.05) : "transparent"
    }
}
