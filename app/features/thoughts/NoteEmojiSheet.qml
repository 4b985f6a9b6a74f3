pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// "Pick an emoji": a no-emoji cell and the 50 emoji; one tap sets (or takes off) the note's
// emoji and closes the sheet.
BottomSheet {
    id: sheet

    objectName: "noteEmojiSheet"

    property ThoughtsManagerState state

    bodyHeight: 320
    // At most phone-wide, centred: cells and rows stretched over a wide window read badly.
    width: parent ? Math.min(parent.width - 20, Ui.w(600)) : 360
    x: parent ? (parent.width - width) / 2 : 10
    heightFactor: 0.9
    radius: 22
    // The panel has the page's colour: the kit's edge shows where it ends.
    fill: Theme.pageBackground

    Label {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Pick an emoji"
        font.family: "Poppins"
        font.pixelSize: 14
        font.bold: true
        color: Theme.text
    }

    GridView {
        id: grid
        anchors.top: title.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        clip: true
        cellWidth: Math.floor(width / 8)
        cellHeight: cellWidth
        model: sheet.state ? sheet.state.emojiCells : []
        delegate: AbstractButton {
            id: cell
            required property string modelData
            required property int index
            objectName: index === 0 ? "emojiNone" : "emojiCell_" + index
            width: grid.cellWidth - 4
            height: grid.cellHeight - 4
            Accessible.name: index === 0 ? "No emoji" : modelData
            onClicked: {
                sheet.state.chooseEmoji(modelData);
                sheet.close();
            }
            background: Rectangle {
                radius: 8
                color: cell.index === 0 ? Theme.withAlpha(Theme.text, 0.08)
                       : cell.modelData === sheet.state.emoji ? Theme.withAlpha(Theme.pickerBlue, 0.18) : Theme.pageBackground
                Behavior on color { ColorAnimation { duration: 150 } }
            }
            contentItem: Item {
                ThoughtsIcon {
                    anchors.centerIn: parent
                    visible: cell.index === 0
                    name: "close"
                    size: 18
                    color: Theme.inkMuted
                }
                Text {
                    anchors.centerIn: parent
                    visible: cell.index > 0
                    text: cell.modelData
                    font.pixelSize: 22
                }
            }
        }
    }
}
