import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A meme message: a pill with a round yellow play button, a waveform figure and the meme's
// name under "MEME". Only the button reacts to taps.
Rectangle {
    id: pill

    required property string source
    // The chat's sound players (null: the button does nothing).
    property var players: null

    readonly property color _text: Theme.ink

    objectName: "memePill"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 14
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Theme.withAlpha(_text, 0.28)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 10

        IconButton {
            objectName: "memePlay"
            Accessible.name: "Play meme " + nameText.text
            size: 34
            fill: Theme.chatYellow
            onClicked: if (pill.players) pill.players.playMeme(pill.source)
            contentItem: Text {
                text: "\u25ba"
                color: Theme.inkOnLight
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        WaveformPainter {
            Layout.preferredWidth: 88
            Layout.preferredHeight: 24
            color: Theme.withAlpha(pill._text, 0.7)
        }
        ColumnLayout {
            spacing: 1
            Layout.maximumWidth: 140
            ReadingText {
                text: "MEME"
                font.pixelSize: 9
                font.bold: true
                font.letterSpacing: 1.6
                color: Theme.memeStar
            }
            ReadingText {
                id: nameText
                objectName: "memeName"
                Layout.fillWidth: true
                text: pill.players ? pill.players.memeName(pill.source) : pill.source
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: pill._text
            }
        }
    }
}
