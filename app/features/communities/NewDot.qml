import QtQuick
import Korvantis

// The small red "something new" dot behind a filter chip's label.
Rectangle {
    width: 7
    height: 7
    radius: 3.5
    color: Theme.badgeRed
}
