import QtQuick
import Korvantis

// The backdrop of text and link drops and of the file card, by the drop's canvas style:
// 1 dark grey, 2 soft white, 3 colourful.
Rectangle {
    id: backdrop

    property int style: 1
    readonly property int _style: Math.max(1, Math.min(3, style)) - 1

    gradient: Gradient {
        GradientStop {
            position: 0
            color: [Theme.momentBackdropDarkTop, Theme.paper, Theme.momentBackdropVividTop][backdrop._style]
        }
        GradientStop {
            position: 0.5
            color: [Theme.momentBackdropDarkMiddle, Theme.momentBackdropSoftMiddle, Theme.momentBackdropVividMiddle][backdrop._style]
        }
        GradientStop {
            position: 1
            color: [Theme.momentBackdropDarkBottom, Theme.momentBackdropSoftBottom, Theme.momentBackdropVividBottom][backdrop._style]
        }
    }
}
