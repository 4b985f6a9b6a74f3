import QtQuick

// One of the two themes: its brightness, the colour of each role and the font family. Theme
// shows the roles of the theme in force and defines the feature aliases.
QtObject {
    required property bool isDark
    // Pages and surfaces.
    required property color screenBackground
    required property color background
    required property color pageBackground
    required property color sheetBackground
    required property color sheetBorder
    required property color sheetHandle
    required property color panelBackground
    required property color panelField
    required property color searchField
    required property color card
    required property color panelSurface
    required property color paper
    required property color nightPage
    required property color shade
    required property color snackBackground
    // Text and ink.
    required property color text
    required property color textInverse
    required property color textSecondary
    required property color ink
    required property color inkMuted
    required property color inkStrong
    required property color panelText
    required property color inkOnDark
    required property color inkOnLight
    // Lines.
    required property color divider
    required property color separator
    required property color outlineFaint
    // Accents.
    required property color accent
    required property color secondary
    required property color snackAction
    required property color link
    required property color chosen
    required property color systemBlue
    required property color pickerBlue
    required property color brandCoral
    required property color brandIndigo
    // States.
    required property color error
    required property color alert
    required property color alertSoft
    required property color danger
    required property color markRed
    required property color badgeRed
    required property color warning
    // Scrims.
    required property color scrimSoft
    required property color scrimMedium
    readonly property string fontFamily: "Poppins"
}
