import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Korvantis

// A selectable card of one navigation style: title, "Active" pill, subtitle, selection ring and
// the style's preview. The card holds no state; a click reports it.
AbstractButton {
    id: card

    property bool selected
    property string title
    property string subtitle
    property string kind

    // A button is read as a push button whatever its role says: a radio button in its place
    // tells which style is chosen.
    text: title + " navigation style"
    Accessible.ignored: true
    padding: 14

    background: Item {
        // The shadow, 4 below the card: the accent's glow when selected, a soft dark one else.
        RectangularGlow {
            objectName: "navStyleShadow"
            // A shader effect: drawn where the renderer has them.
            visible: GraphicsInfo.api !== GraphicsInfo.Software
            x: 0
            y: 4
            width: parent.width
            height: parent.height
            glowRadius: card.selected ? 10 : 5
            spread: 0
            cornerRadius: 18 + glowRadius
            color: card.selected ? Theme.withAlpha(Theme.brandCoral, 0.2) : Theme.settingsShadow
            Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
            Behavior on glowRadius { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.panelSurface
            border.width: card.selected ? 2 : 1
            border.color: card.selected ? Theme.brandCoral : Theme.settingsDivider
            Behavior on border.color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: 8
                    Label {
                        text: card.title
                        color: Theme.inkStrong
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    Label {
                        visible: card.selected
                        text: "Active"
                        color: Theme.inkOnDark
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 2
                        bottomPadding: 2
                        background: Rectangle {
                            radius: height / 2
                            color: Theme.brandCoral
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: card.subtitle
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }
            }

            Rectangle {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                radius: 11
                color: card.selected ? Theme.brandCoral : "transparent"
                border.width: card.selected ? 0 : 2
                border.color: Theme.settingsRing
                Behavior on color { ColorAnimation { duration: 250 } }
                ProfileGlyph {
                    anchors.centerIn: parent
                    visible: card.selected
                    name: "check"
                    size: 14
                    color: Theme.inkOnDark
                }
            }
        }

        NavStylePreview {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            kind: card.kind
        }
    }

    TapTarget {
        objectName: "navStyleReader"
        Accessible.role: Accessible.RadioButton
        Accessible.name: card.text
        Accessible.checkable: true
        Accessible.checked: card.selected
        // A reader's toggle of a radio button picks the card as its press does.
        Accessible.onToggleAction: card.clicked()
        onActivated: card.clicked()
    }
}
