pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvantis

// The editor's song: the music picker over the editor and one looping preview player for the
// editor's life. The player's playing state is read from the player itself, so no listener is
// added per start.
Item {
    id: music

    property ServicesContextHolder services
    // Made at the first preview and kept for later songs.
    property MediaPlayer player: null
    readonly property bool playing: player !== null && player.playbackState === MediaPlayer.PlayingState

    signal chosen(var song)

    function pick() {
        picker.open();
    }

    // The preview of a chosen song; a song without one leaves an earlier preview playing.
    function preview(song) {
        const address = String(song.preview || song.preview_url || "").trim();
        if (address === "")
            return;
        if (player === null)
            player = playerComponent.createObject(music);
        player.source = address;
        player.play();
    }

    function toggle() {
        if (player === null)
            return;
        if (playing)
            player.pause();
        else
            player.play();
    }

    function stop() {
        if (player !== null)
            player.stop();
    }

    Component.onDestruction: stop()

    Component {
        id: playerComponent
        MediaPlayer {
            loops: MediaPlayer.Infinite
            audioOutput: AudioOutput {}
            onErrorOccurred: (error, errorString) => console.warn("Editor music preview error: " + errorString)
        }
    }

    Popup {
        id: picker
        parent: Overlay.overlay
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        contentItem: Loader {
            active: picker.opened
            sourceComponent: MusicScreen {
                services: music.services
                onClosed: result => {
                    picker.close();
                    if (result) {
                        const song = Object.assign({}, result);
                        music.chosen(song);
                        music.preview(song);
                    }
                }
            }
        }
    }
}
