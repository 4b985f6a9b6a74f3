import QtQuick
import Korvantis

// The icons of the channel controls, the lock sheet and the monetisation card (24 x 24 grid).
PathIcon {
    id: icon

    property string name

    path: Icons[icon.name] ?? ""
}
