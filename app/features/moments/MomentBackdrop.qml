import QtQuick

// The backdrop of text and link drops and of the file card, by the drop's canvas style:
// 1 dark grey, 2 soft white, 3 colourful.
Rectangle {
    id: backdrop

    property int style: 1
    readonly property int _style: Math.max(1, Math.min(3, style)) - 1

    gradient: Gradient {
        GradientStop { position: 0; color: ["#20242E", "#FFFFFF", "#FF6B9C"][backdrop._style] }
        GradientStop { position: 0.5; color: ["#171B24", "#F8F9FC", "#7C5CFF"][backdrop._style] }
        GradientStop { position: 1; color: ["#0D111A", "#F0F3F8", "#20C8FF"][backdrop._style] }
    }
}
