import QtQuick

// Holds a Shape (the sourceComponent) only while it is in a window, made anew each time it
// enters one. Qt 6.4's Shape keeps its renderer's state when its scene-graph node is freed (on
// leaving the window, as a closed popup's content does) and tells a new node from the freed one
// by address alone: a new node at that address is drawn from the stale state, with parts left
// blank or, by the software renderer, written past the end of its list.
Loader {
    active: Window.window !== null
}
