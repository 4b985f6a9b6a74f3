import QtQuick
import QtQuick.Controls
import Korvantis

// The profile pages' rounded action button: the accent fill for the main action, the neutral
// surface otherwise. The accessible name defaults to the label; set it when the label alone does
// not say whom the action is for.
FilledButton {
    id: button

    property bool filled: false
    readonly property color _body: filled ? Theme.accent : Theme.profileSurface

    Accessible.role: Accessible.Button
    hoverEnabled: true
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 8
    leftPadding: 16
    rightPadding: 16
    radius: 12
    fontSize: 14
    fontWeight: Font.Bold
    // Hovered, the body takes a faint wash of the text colour.
    fill: hovered ? Qt.tint(_body, Theme.withAlpha(Theme.text, 0.06)) : _body
    ink: filled ? Theme.inkOnDark : Theme.text
}
