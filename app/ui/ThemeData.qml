import QtQuick

// One of the two themes: brightness, the colour scheme and the font family.
QtObject {
    required property bool isDark
    required property color screenBackground
    required property color primary
    required property color textOnPrimary
    required property color secondary
    required property color textOnSecondary
    required property color error
    required property color textOnError
    required property color surface
    required property color textOnSurface
    required property color background
    required property color textOnBackground
    required property color sheetBackground
    required property color sheetBorder
    required property color sheetHandle
    required property color snackBackground
    required property color snackText
    required property color snackAction
    required property color alert
    required property color alertSoft
    required property color ink
    required property color inkMuted
    required property color accent
    required property color panelBackground
    required property color panelText
    required property color panelField
    required property color searchField
    required property color pageBackground
    required property color divider
    required property color textSecondary
    required property color communityAccent
    required property color accentLabel
    required property color publicMark
    required property color privateMark
    required property color editorSheet
    required property color editorPill
    required property color editorInk
    required property color editorLink
    required property color editorStory
    required property color editorError
    required property color editorDialog
    required property color mediaSheet
    required property color mediaTab
    required property color mediaGif
    required property color fileAccent
    required property color creationBackground
    required property color creationSurface
    required property color creationSurfaceHigh
    required property color creationBorder
    required property color creationText
    required property color creationTextMuted
    required property color creationAccent
    required property color creationAccentLight
    required property color sharedTab
    required property color viewerBackground
    required property color viewerInk
    required property color mediaBadge
    readonly property string fontFamily: "Poppins"
}
