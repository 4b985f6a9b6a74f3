import QtQuick
import QtQuick.Controls
import Korvantis

// The rounded, filled search field of the meme and music tabs; every edit emits edited(text).
SearchField {
    id: field

    property string hint
    property color textColor: Theme.librarySheetText
    property color mutedColor: Theme.libraryMuted

    signal edited(string text)

    objectName: "librarySearchInput"
    boxHeight: Ui.h(44)
    radius: Ui.r(12)
    fill: Theme.withAlpha(mutedColor, 0.12)
    iconPath: Icons.search_media
    iconInset: Ui.r(12)
    iconSize: Ui.r(20)
    iconColor: mutedColor
    // The text starts where it did beside the icon in a row: 8 apart, then the field's own 10.
    leftPadding: iconInset + iconSize + Ui.r(8) + 10
    placeholderText: hint
    Accessible.name: hint
    placeholderTextColor: mutedColor
    color: textColor
    font.pixelSize: Ui.r(14)
    onTextChanged: field.edited(text)
}
