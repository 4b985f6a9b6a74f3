import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia

// "Voice message / Ready to send": listen to the recording, then send or discard it. However the
// sheet closes, the preview stops and the recorder hears the answer (closing without a button
// discards).
BottomSheet {
    id: sheet

    // The chat's VoiceNoteRecorder.
    property var voice: null

    property bool _answered: false

    function _answer(send) {
        player.stop();
        sheet._answered = true;
        sheet.close();
        if (sheet.voice)
            sheet.voice.answer(send);
    }

    objectName: "voiceNoteSheet"
    // Centred and at most 560 wide.
    docked: true
    fill: Theme.voiceSheet
    radius: 26
    width: parent ? Math.min(parent.width, 560) : 360
    x: parent ? (parent.width - width) / 2 : 0
    // From the implicit height: a y that follows the height the positioner sets never settles.
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    onAboutToShow: _answered = false
    onClosed: {
        player.stop();
        if (!_answered && voice)
            voice.answer(false);
    }

    // Made while the sheet is shown, so that the audio output is opened only for a preview, and
    // retired (not deleted) when it hides or the sheet goes. The recording's URL is given once:
    // it changes only as the sheet is answered, after the player has gone.
    Component {
        id: playerComponent
        MediaPlayer {
            audioOutput: AudioOutput {}
        }
    }
    onVisibleChanged: {
        if (visible && !player.media)
            player.media = playerComponent.createObject(sheet, {
                source: voice ? voice.recordingUrl : ""
            });
        else if (!visible)
            player.retire();
    }
    Component.onDestruction: player.retire()
    QtObject {
        id: player
        // Owned by the sheet until retired; MediaPlayers owns it from then on.
        property MediaPlayer media: null
        readonly property bool playing: media !== null && media.playbackState === MediaPlayer.PlayingState
        function play() {
            if (media)
                media.play();
        }
        function stop() {
            if (media)
                media.stop();
        }
        function retire() {
            const retired = media;
            media = null;
            MediaPlayers.retire(retired);
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 40; height: 4; radius: 2
            color: Theme.chatSheetHandle
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            spacing: 12
            AbstractButton {
                id: play
                objectName: "voicePreviewPlay"
                readonly property bool playing: player.playing
                implicitWidth: 48
                implicitHeight: 48
                Accessible.name: playing ? "Stop preview" : "Play preview"
                // Stopping (not pausing): the next play starts from the beginning.
                onClicked: playing ? player.stop() : player.play()
                contentItem: Text {
                    text: play.playing ? "\u275a\u275a" : "\u25ba"
                    color: Theme.inkOnDark
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 24; color: Theme.chatSendBlue }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "Voice message"
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.ink
                }
                Text { text: "Ready to send"; font.pixelSize: 12; color: Theme.chatTextMuted }
            }
            Rectangle {
                implicitWidth: duration.implicitWidth + 16
                implicitHeight: 26
                radius: 13
                color: Theme.voiceWaveTrack
                Text {
                    id: duration
                    objectName: "voiceDuration"
                    anchors.centerIn: parent
                    text: (sheet.voice ? sheet.voice.durationSeconds : 0) + "s"
                    font.pixelSize: 12
                    color: Theme.ink
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 18
            spacing: 12
            FilledButton {
                objectName: "voiceDiscard"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Discard"
                Accessible.name: "Discard"
                onClicked: sheet._answer(false)
                radius: 22
                fill: "transparent"
                outline: Theme.voiceBorder
                ink: Theme.ink
                fontSize: font.pixelSize
                fontWeight: Font.Normal
            }
            FilledButton {
                objectName: "voiceSend"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Send"
                Accessible.name: "Send"
                onClicked: sheet._answer(true)
                radius: 22
                fill: Theme.chatSendBlue
                ink: Theme.inkOnDark
                fontSize: font.pixelSize
                fontWeight: Font.Normal
            }
        }
    }
}
