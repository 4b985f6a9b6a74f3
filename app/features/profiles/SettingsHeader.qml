import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Korvantis

// The settings page's banner with the back and banner buttons, and the photo overlapping its
// lower edge.
Item {
    id: header

    property string bannerUrl
    property string avatarUrl
    property bool uploadingBanner
    property bool uploadingAvatar
    property bool canGoBack

    signal backClicked()
    signal bannerClicked()
    signal photoClicked()

    implicitHeight: banner.height + photo.height / 2

    readonly property string _personPath: personIcon.path

    ProfileGlyph {
        id: personIcon
        visible: false
        name: "person"
    }

    Item {
        id: banner
        width: parent.width
        height: 190
        clip: true

        DiagonalGradient {
            anchors.fill: parent
            start: Theme.settingsBannerStart
            end: Theme.brandCoral
        }

        Image {
            objectName: "bannerImage"
            anchors.fill: parent
            visible: header.bannerUrl !== ""
            source: header.bannerUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.4; color: "transparent" }
                GradientStop { position: 1; color: Theme.scrimSoft }
            }
        }

        IconButton {
            objectName: "settingsBackButton"
            x: 12
            y: 12
            visible: header.canGoBack
            padding: 6
            size: 32
            fill: Theme.scrimSoft
            Accessible.name: "Back"
            contentItem: ProfileGlyph { name: "back"; size: 20; color: Theme.inkOnDark }
            onClicked: header.backClicked()
        }

        IconButton {
            objectName: "changeBannerButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 12
            padding: 6
            size: 32
            fill: Theme.scrimSoft
            enabled: !header.uploadingBanner
            Accessible.name: "Change banner"
            ToolTip.visible: hovered
            ToolTip.text: "Change banner"
            contentItem: Item {
                implicitWidth: 20
                implicitHeight: 20
                ProfileGlyph {
                    anchors.centerIn: parent
                    visible: !header.uploadingBanner
                    name: "edit"
                    size: 18
                    color: Theme.inkOnDark
                }
                BusyIndicator {
                    anchors.fill: parent
                    visible: header.uploadingBanner
                    running: visible
                    Accessible.name: "Uploading banner"
                }
            }
            onClicked: header.bannerClicked()
        }
    }

    // The ring: the two banner colours swept once round the photo.
    Shape {
        id: ring
        // Drawn into a picture of its own, which is clipped: Qt 6.4's software renderer draws
        // a Shape wholly outside its clip with no clip (over the bar below a scrolled list).
        layer.enabled: true
        anchors.fill: photo
        ShapePath {
            strokeWidth: -1
            fillGradient: ConicalGradient {
                centerX: ring.width / 2
                centerY: ring.height / 2
                angle: 90
                GradientStop { position: 0; color: Theme.settingsBannerStart }
                GradientStop { position: 0.5; color: Theme.brandCoral }
                GradientStop { position: 1; color: Theme.settingsBannerStart }
            }
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.width / 2
                radiusY: ring.height / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    AbstractButton {
        id: photo
        objectName: "settingsPhoto"
        anchors.horizontalCenter: parent.horizontalCenter
        y: banner.height - height / 2
        width: 112
        height: 112
        Accessible.name: "Profile photo"
        onClicked: header.photoClicked()

        contentItem: Item {
            Avatar {
                anchors.centerIn: parent
                size: parent.width - 8
                source: header.avatarUrl
                iconPath: header._personPath
                discColor: Theme.panelSurface
                inkColor: Theme.textSecondary
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: header.uploadingAvatar
                running: visible
                Accessible.name: "Uploading photo"
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                width: 28
                height: 28
                radius: 14
                color: Theme.brandCoral
                ProfileGlyph {
                    anchors.centerIn: parent
                    name: "camera"
                    size: 16
                    color: Theme.inkOnDark
                }
            }
        }
    }
}
