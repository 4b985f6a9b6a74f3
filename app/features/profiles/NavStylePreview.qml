import QtQuick
import QtQuick.Shapes
import Korvantis

// A miniature bottom bar of one navigation style ("arc", "straight" or "feather"): the bar's
// shape with the home icon and the money animation spaced across it.
Rectangle {
    id: preview

    property string kind: "arc"

    readonly property color barColor: Theme.isDark ? Theme.panelSurface : Theme.settingsNavBar
    readonly property real iconSize: kind === "feather" ? 28 : 22

    implicitHeight: 60
    radius: 12
    clip: true
    color: Theme.isDark ? Theme.panelSurface : Theme.settingsNavBack

    // The arc: one quadratic curve from (0, 26) over (w / 2, 0) to (w, 26), filled to the bottom.
    Shape {
        anchors.fill: parent
        visible: preview.kind === "arc"
        // Drawn into a picture of its own, which is clipped: Qt 6.4's software renderer draws
        // a Shape wholly outside its clip with no clip (over the bar below a scrolled list).
        layer.enabled: true
        ShapePath {
            strokeWidth: -1
            fillColor: preview.barColor
            startX: 0
            startY: 26
            PathQuad { x: preview.width; y: 26; controlX: preview.width / 2; controlY: 0 }
            PathLine { x: preview.width; y: preview.height }
            PathLine { x: 0; y: preview.height }
            PathLine { x: 0; y: 26 }
        }
    }

    Rectangle {
        visible: preview.kind === "straight"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 44
        color: preview.barColor
    }

    Rectangle {
        visible: preview.kind === "feather"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 50
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.withAlpha(preview.barColor, 0) }
            GradientStop { position: 0.6; color: preview.barColor }
            GradientStop { position: 1; color: preview.barColor }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: preview.kind === "arc" ? 8
                            : ((preview.kind === "straight" ? 44 : 50) - preview.iconSize) / 2
        spacing: preview.width / 3

        // The bar's own icons: the picture fitted and the animation scaled into the box (the
        // player paints at the file's size whatever the item's).
        NavIcon {
            objectName: "previewHomeIcon"
            width: preview.iconSize
            height: preview.iconSize
            imageAsset: Theme.isDark ? "qrc:/korvantis/assets/white_home.png" : "qrc:/korvantis/assets/black_home.png"
        }

        NavIcon {
            objectName: "previewMoneyIcon"
            width: preview.iconSize
            height: preview.iconSize
            lottieAsset: "qrc:/korvantis/assets/animations/Money.json"
        }
    }
}
