import QtQuick
import QtQuick.Controls
import Korvantis

// An icon button of the thoughts sheets: no fill at rest (the style's grey box read as a stuck
// press on the dark panel), a faint disc under the pointer and while pressed.
IconButton {
    id: button

    // The glyph keeps the stock tool button's 6 px inset.
    padding: 6
    hoverTint: Theme.text
}
