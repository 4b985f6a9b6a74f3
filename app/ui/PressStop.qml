import QtQuick

// Filled into a sheet's background so that a press on the sheet ends there. Pointer handlers
// get a press before any item can take it, and a modal popup does not hide the handlers under
// it: a tap on a sheet's row also tapped a handler beneath the sheet. This handler takes the
// press for itself at once, so the handlers under the sheet never see it; those in the sheet,
// above it, still do.
Item {
    anchors.fill: parent
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
    }
}
