import QtQuick
import Qt.labs.lottieqt

// A looping decoration: each time it is shown (its owner says when it can be seen and the
// program is in use) it plays `cycles` times, then rests near its first frame; hidden or left
// alone, it rests there too. Loops that show live work (someone typing) set `cycles` to
// LottieAnimation.Infinite and play for as long as they are shown.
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
            _jump(true);
        } else {
            rest();
        }
    }
    onFinished: rest()

    // Played out or put away: back at the start, the pose it was drawn in, not wherever the
    // clock caught it (a coin edge-on).
    function rest() {
        _played = true;
        _jump(false);
    }

    // The player's render thread keeps the next two frames in a cache and, sent to a frame,
    // drops only the cached frames behind it. Sent back to the start with later frames cached,
    // or with the start itself drawn again behind the painter's back, the two never meet again:
    // the item stands still, and a repaint draws nothing. Sending it to the last frame first
    // leaves at most the last frame and the first in the cache, both behind or beside the second
    // frame, so from the second frame on the cache and the painter agree whatever the thread did
    // in between. Only the final send may ask for a paint (gotoAndStop): a paint asked for earlier
    // could be answered by a frame drawn for the first send and draw nothing.
    function _jump(play) {
        gotoAndPlay(endFrame);
        if (play)
            gotoAndPlay(startFrame + 1);
        else
            gotoAndStop(startFrame + 1);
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
}
