import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Korvantis

// A game's thumbnail: the picture at `url` clipped to `borderRadius`, a tinted box with a
// spinner while it arrives, and the game's emoji on its accent gradient when there is no
// address or the picture cannot be loaded.
Item {
    id: thumb

    property string url
    property string emoji
    property color accentColor: Theme.brandIndigo
    property real borderRadius: 12
    // "cover" fills the box and crops; "contain" shows the whole picture.
    property string fit: "cover"

    readonly property bool showsFallback: picture.status === GameThumbnail.Null
                                          || picture.status === GameThumbnail.Error

    GameThumbnail {
        id: picture
        anchors.fill: parent
        url: thumb.url
        radius: thumb.borderRadius
        fit: thumb.fit
    }

    Rectangle {
        anchors.fill: parent
        radius: thumb.borderRadius
        color: Theme.withAlpha(thumb.accentColor, 0.2)
        visible: picture.status === GameThumbnail.Loading

        BusyIndicator {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height) * 0.3
            height: width
            running: parent.visible
        }
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: thumb.borderRadius
        visible: false
    }

    // The fallback: the emoji on the accent colour, strong at the top left, faint at the bottom
    // right.
    Item {
        objectName: "fallback"
        anchors.fill: parent
        visible: thumb.showsFallback

        LinearGradient {
            anchors.fill: parent
            source: mask
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop {
                    position: 0.0
                    color: Theme.withAlpha(thumb.accentColor, 0.9)
                }
                GradientStop {
                    position: 1.0
                    color: Theme.withAlpha(thumb.accentColor, 0.35)
                }
            }
        }

        Text {
            anchors.centerIn: parent
            text: thumb.emoji
            font.pixelSize: Math.max(1, Math.min(thumb.width, thumb.height) * 0.42)
        }
    }
}
