pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvantis

// The editor's song: the music picker over the canvas and one looping preview player for the
// editor's life. The player's playing state is read from the player itself, so no listener is
// added per start.
Item {
    id: music

    property ServicesContextHolder services
    // The editor's page stack, whose first page is the canvas.
    property StackView stack: null
    // The picker while it is on the pages (the stack owns it and destroys it when it leaves).
    property Item picker: null
    // Made at the first preview and kept for later songs.
    property MediaPlayer player: null
    readonly property bool playing: player !== null && player.playbackState === MediaPlayer.PlayingState

    signal chosen(var song)

    // The music picker, pushed over the canvas on the editor's own pages; it leaves by itself
    // (back, Escape or a choice), and the canvas under it stays as it was.
    function pick() {
        if (stack === null || stack.busy || stack.depth > 1)
            return;
        const page = stack.push(Qt.resolvedUrl("../library/MusicScreen.qml"), {
            services: music.services
        });
        if (!page)
            return;
        picker = page;
        page.closed.connect(result => {
            if (!result)
                return;
            const song = Object.assign({}, result);
            music.chosen(song);
            music.preview(song);
        });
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

    Component.onDestruction: MediaPlayers.retire(player)

    // Escape leaves the picker as its back arrow does.
    Shortcut {
        sequence: "Esc"
        enabled: music.picker !== null && music.stack !== null && music.stack.currentItem === music.picker
                 && !music.stack.busy
        onActivated: Routes.back(music.stack)
    }

    Component {
        id: playerComponent
        MediaPlayer {
            loops: MediaPlayer.Infinite
            audioOutput: AudioOutput {}
            onErrorOccurred: (error, errorString) => console.warn("Editor music preview error: " + errorString)
        }
    }
}
