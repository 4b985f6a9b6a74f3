import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One row of the settings panel: a tinted icon square, the title over the subtitle and a chevron.
// The whole row is one button.
RowButton {
    id: tile

    property string iconName
    property color accentColor: Theme.brandCoral
    property string title
    property string subtitle

    Accessible.name: title
    Accessible.description: subtitle
    padding: 14
    background: Rectangle {
        color: tile.down ? Theme.withAlpha(tile.accentColor, 0.08) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 12
            color: Theme.withAlpha(tile.accentColor, 0.15)
            ProfileGlyph {
                anchors.centerIn: parent
                name: tile.iconName
                size: 22
                color: tile.accentColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                color: Theme.inkStrong
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: tile.subtitle
                color: Theme.textSecondary
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }

        ProfileGlyph {
            name: "chevron_right"
            size: 20
            color: Theme.textSecondary
        }
    }
}
