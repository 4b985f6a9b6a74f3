import QtQuick
import QtQuick.Controls
import Korvantis

// A music message: a square cover card (a gradient until the cover is found) with the song's
// title along the bottom and a play or pause disc; a tap plays or pauses the preview in place.
Item {
    id: card

    required property string messageId
    required property string previewUrl
    required property string messageText
    // The chat's sound players (null: no cover lookup, taps do nothing).
    property var players: null

    readonly property bool playing: players !== null && messageId !== ""
                                    && players.playingMusicId === messageId
    readonly property string _key: players ? players.coverKey(messageId, messageText) : ""
    readonly property string _cover: players ? String(players.covers[_key] ?? "").trim() : ""
    readonly property string _title: players ? players.musicTitle(messageText) : messageText

    objectName: "musicCard"
    implicitWidth: 210
    implicitHeight: 210
    Accessible.role: Accessible.Button
    Accessible.name: (playing ? "Pause " : "Play ") + (_title !== "" ? _title : "Music")

    Component.onCompleted: if (players && _cover === "") players.requestCover(messageId, messageText)

    DiagonalGradient {
        anchors.fill: parent
        radius: 18
        start: Theme.withAlpha(Theme.text, 0.7)
        end: Theme.withAlpha(Theme.secondary, 0.7)
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 18
        clip: true
        color: "transparent"

        Image {
            anchors.fill: parent
            visible: card._cover !== ""
            source: card._cover.startsWith("https://") || card._cover.startsWith("http://")
                    ? card._cover : ""
            sourceSize: Qt.size(420, 420)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 44
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.maintenanceScrim }
            }
            Text {
                objectName: "musicTitle"
                anchors.fill: parent
                anchors.margins: 10
                verticalAlignment: Text.AlignBottom
                text: card._title !== "" ? card._title : "Music"
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.inkOnDark
                font.pixelSize: 14
                font.weight: Font.Black
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 56
            height: 56
            radius: 28
            color: Theme.scrimSoft
            Text {
                objectName: "musicPlayState"
                anchors.centerIn: parent
                text: card.playing ? "\u275a\u275a" : "\u25ba"
                color: Theme.inkOnDark
                font.pixelSize: card.playing ? 18 : 22
            }
        }
        Text {
            visible: card.playing
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            text: "\ud83c\udfb5"
            font.pixelSize: 18
        }
    }

    TapHandler {
        onTapped: if (card.players) card.players.toggleMusic(card.messageId, card.previewUrl, card.playing)
    }
}
