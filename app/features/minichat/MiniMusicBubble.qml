import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvantis

// A song message: the cover (or a note on a dark box) under a darkening gradient, a play button
// in the centre and the title and artist at the bottom. The card plays the preview itself.
Rectangle {
    id: card

    property string title
    property string artist
    property string cover
    property string previewUrl

    // Made on the first play and released with the card.
    property MediaPlayer player: null
    readonly property bool playing: player !== null
                                    && player.playbackState === MediaPlayer.PlayingState
    // A play was asked for and the preview is still on its way (loading or buffering); a failure
    // ends it.
    property bool _starting: false
    readonly property bool busy: _starting && player !== null && player.error === MediaPlayer.NoError
                                 && (player.mediaStatus === MediaPlayer.NoMedia
                                     || player.mediaStatus === MediaPlayer.LoadingMedia
                                     || player.mediaStatus === MediaPlayer.LoadedMedia
                                     || player.mediaStatus === MediaPlayer.BufferingMedia
                                     || player.mediaStatus === MediaPlayer.StalledMedia)

    implicitWidth: 230
    implicitHeight: 230
    radius: 20
    color: Theme.darkCard
    clip: true

    function toggle() {
        if (card.previewUrl === "" || card.busy)
            return;
        if (card.playing) {
            card._starting = false;
            card.player.pause();
            return;
        }
        card._starting = true;
        if (!card.player)
            card.player = playerComponent.createObject(card, { source: card.previewUrl });
        const player = card.player;
        // A preview that played to its end starts again from the beginning.
        if (player.mediaStatus === MediaPlayer.EndOfMedia)
            player.setPosition(0);
        player.play();
    }

    Component.onDestruction: MediaPlayers.retire(player)

    Component {
        id: playerComponent
        MediaPlayer {
            audioOutput: AudioOutput {}
        }
    }

    Image {
        anchors.fill: parent
        visible: card.cover !== ""
        source: card.cover
        sourceSize.width: card.implicitWidth
        sourceSize.height: card.implicitHeight
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    Text {
        anchors.centerIn: parent
        visible: card.cover === ""
        text: "\u266A"
        font.pixelSize: 72
        color: Theme.onDarkTextFaint
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.miniMusicShadeTop }
            GradientStop { position: 0.5; color: Theme.miniMusicShadeMiddle }
            GradientStop { position: 1; color: Theme.scrimHeavy }
        }
    }

    RoundButton {
        objectName: "miniMusicToggle"
        Accessible.name: card.playing ? qsTr("Pause song") : qsTr("Play song")
        anchors.centerIn: parent
        width: 56
        height: 56
        enabled: card.previewUrl !== ""
        text: card.busy ? "" : card.playing ? "\u23F8" : "\u25ba"
        font.pixelSize: 20
        onClicked: card.toggle()
        BusyIndicator {
            objectName: "miniMusicBusy"
            anchors.centerIn: parent
            width: 30
            height: 30
            visible: card.busy
            running: visible
            palette.dark: Theme.inkOnDark
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        ReadingText {
            width: parent.width
            text: card.title !== "" ? card.title : qsTr("Music")
            color: Theme.inkOnDark
            font.bold: true
            font.pixelSize: 15
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: Theme.shadeHalf
        }
        ReadingText {
            width: parent.width
            visible: card.artist !== ""
            text: card.artist
            color: Theme.inkOnDark
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
