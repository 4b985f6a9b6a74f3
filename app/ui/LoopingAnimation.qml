import QtQuick
import Qt.labs.lottieqt

// A looping decoration: each time it is shown (its owner says when it can be seen and the
// program is in use) it plays `cycles` times from the start, then rests on its first frame;
// hidden or left alone, it rests on its first frame too. Loops that show live work (someone
// typing) set `cycles` to LottieAnimation.Infinite and play for as long as they are shown.
LottieAnimation {
    id: animation

    property bool shown: true
    property int cycles: 2
    // True while its frames advance.
    readonly property bool playing: _due && !_played

    readonly property bool _due: shown && status === LottieAnimation.Ready
    property bool _played: false

    loops: cycles
    autoPlay: false
    on_DueChanged: {
        if (_due) {
            _played = false;
            gotoAndStop(endFrame); // see rest()
            gotoAndPlay(startFrame);
        } else {
            rest();
        }
    }
    onFinished: rest()

    // Played out or put away: back on its first frame, the pose it was drawn in, not wherever
    // the clock caught it (a coin edge-on). The player draws ahead into a cache of two frames and
    // drops only those behind the frame it is sent to: sent back to the start with later frames
    // cached, it never draws the start, and a repaint leaves the item empty. Sent to the last
    // frame first, it drops them all.
    function rest() {
        _played = true;
        gotoAndStop(endFrame);
        gotoAndStop(startFrame);
    }

    // The player steps to the next frame only when the last one was painted: one that is not
    // painted (see-through, or set aside in a list for reuse) would ask for frames for good, so
    // its cycles end on the clock too.
    Timer {
        interval: Math.max(1, animation.cycles) * 1000
                  * (animation.endFrame - animation.startFrame) / Math.max(1, animation.frameRate)
                  * 1.1 + 250
        running: animation.playing && animation.cycles !== LottieAnimation.Infinite
        onTriggered: animation.rest()
    }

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
