pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The wizard's first step: the card designs in a strip scrolled by hand, the invitation to
// create a community, and what a community brings.
Flickable {
    id: step

    objectName: "creationIntroStep"

    required property real columnWidth
    // Asset paths of the card pictures ("assets/3.png").
    required property var cardAssets

    contentWidth: width
    contentHeight: content.height + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: content
        x: (step.width - width) / 2
        y: 16
        width: step.columnWidth
        spacing: 16

        ListView {
            objectName: "introCards"
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            orientation: ListView.Horizontal
            spacing: 12
            clip: true
            model: step.cardAssets
            Accessible.role: Accessible.List
            Accessible.name: "Card designs"
            delegate: Image {
                required property string modelData
                width: 180
                height: 180
                source: SafeImages.assetImage(modelData)
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                Accessible.role: Accessible.Graphic
                Accessible.name: "Card design"
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Create a community and earn."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.creationText
            font.pixelSize: 26
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: "Build your own space, connect with like-minded people, and grow together. Start your journey today."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.creationTextMuted
            font.pixelSize: 15
        }

        Repeater {
            model: [
                { icon: "groups", label: "Build Community" },
                { icon: "trending_up", label: "Grow Together" },
                { icon: "money", label: "Earn Rewards" }
            ]
            delegate: RowLayout {
                id: feature
                required property var modelData
                Layout.fillWidth: true
                spacing: 14

                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 12
                    color: Theme.withAlpha(Theme.creationAccent, 0.15)
                    WizardIcon {
                        anchors.centerIn: parent
                        size: 22
                        name: feature.modelData.icon
                        color: Theme.creationAccent
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: feature.modelData.label
                    color: Theme.creationText
                    font.pixelSize: 16
                    font.bold: true
                }
            }
        }
    }
}
