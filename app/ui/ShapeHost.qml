import QtQuick

// Holds a Shape (the sourceComponent) only while it is in a window, made anew each time it
// enters one. Qt 6.4's Shape keeps its renderer's state when its scene-graph node is freed (on
// leaving the window, as a closed popup's content does) and tells a new node from the freed one
// by address alone: a new node at that address is drawn from the stale state, with parts left
// blank or, by the software renderer, written past the end of its list.
// The software renderer also draws a Shape that lies wholly outside its clip with no clip at all
// (over the bar below a scrolled list): the Shape is drawn into a picture of its own, which is
// clipped.
Loader {
    active: Window.window !== null
    layer.enabled: true
}
