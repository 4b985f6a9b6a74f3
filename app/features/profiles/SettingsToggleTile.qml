import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A settings row with a switch. While `busy` a spinner stands in for the switch, so the value
// cannot change again before the last change is saved.
Item {
    id: tile

    property string iconName
    property color accentColor: Theme.brandCoral
    property string title
    property string subtitle
    property bool value
    property bool busy
    // The switch's object name, for the tile that is found by it.
    property string switchName: "privacySwitch"

    signal toggled(bool value)

    implicitHeight: row.implicitHeight + 28

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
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
                wrapMode: Text.WordWrap
            }
        }

        BusyIndicator {
            objectName: "privacyBusy"
            visible: tile.busy
            running: visible
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Accessible.name: "Saving"
        }

        Switch {
            objectName: tile.switchName
            visible: !tile.busy
            checked: tile.value
            Accessible.name: tile.title
            onToggled: {
                tile.toggled(checked);
                // The value decides what shows, also when it changes elsewhere.
                checked = Qt.binding(() => tile.value);
            }
        }
    }
}
