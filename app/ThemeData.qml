import QtQuick

// One of the two themes: brightness, the colour scheme and the font family.
QtObject {
    required property bool isDark
    required property color screenBackground
    required property color primary
    required property color onPrimary
    required property color secondary
    required property color onSecondary
    required property color error
    required property color onError
    required property color surface
    required property color onSurface
    required property color background
    required property color onBackground
    readonly property string fontFamily: "Poppins"
}
