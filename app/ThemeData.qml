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
    readonly property string fontFamily: "Poppins"
}
