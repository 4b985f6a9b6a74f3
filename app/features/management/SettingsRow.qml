import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A full-width row of the settings page: an icon, the title and under it one line of subtitle.
RowButton {
    id: row

    property string iconName
    property string subtitle

    Layout.fillWidth: true
    padding: Ui.w(12)
    Accessible.name: text
    Accessible.description: subtitle
    background: Rectangle {
        radius: Ui.r(14)
        color: row.down ? Theme.divider : Theme.background
        opacity: row.enabled ? 1 : 0.6
    }
    contentItem: RowLayout {
        spacing: Ui.w(12)
        opacity: row.enabled ? 1 : 0.5
        SettingsIcon {
            name: row.iconName
            size: Ui.w(22)
            color: Theme.ink
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(2)
            Text {
                Layout.fillWidth: true
                text: row.text
                color: Theme.ink
                font.pixelSize: Ui.sp(15)
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                color: Theme.inkMuted
                font.pixelSize: Ui.sp(12)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
