import QtQuick
import Qt.labs.lottieqt

// A looping animation that plays while `shown` (its owner says when it can be seen and the
// program is in use) and stands still otherwise.
LottieAnimation {
    id: animation

    property bool shown: true
    readonly property bool playing: shown && status === LottieAnimation.Ready

    loops: LottieAnimation.Infinite
    autoPlay: false
    onPlayingChanged: playing ? play() : pause()

    // The player's render thread keeps one "last drawn frame" for every animation: when another
    // animation has just drawn the frame number this one needs next, this one skips it, waits for
    // it for good and stands still. Sending it to its own frame again sets it going; once a second
    // is cheap and the stop is barely seen.
    Timer {
        interval: 1000
        repeat: true
        running: animation.playing
        onTriggered: animation.play()
    }
}
