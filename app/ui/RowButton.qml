import QtQuick
import QtQuick.Controls

// The kit's list row that is one button. Unlike the stock delegate, Tab reaches it (and with it
// the focus ring and Enter or Space to press it); a click still leaves the focus where it was, so
// a field being typed in keeps it while a suggestion row under it is clicked.
ItemDelegate {
    focusPolicy: Qt.TabFocus
}
