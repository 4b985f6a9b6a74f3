import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One result of the community search: an icon, the title on at most two lines and, when there
// is one, a grey subtitle. Only tappable results (members) react.
AbstractButton {
    id: tile

    property string iconName
    property string title
    property string subtitle

    padding: Ui.w(12)
    Accessible.role: enabled ? Accessible.Button : Accessible.StaticText
    Accessible.name: subtitle === "" ? title : title + ", " + subtitle

    background: Rectangle {
        radius: Ui.r(12)
        color: tile.down ? Theme.divider : Theme.panelField
    }

    contentItem: RowLayout {
        spacing: Ui.w(12)
        SharedContentIcon {
            Layout.alignment: Qt.AlignTop
            name: tile.iconName
            size: Ui.w(20)
            color: Theme.ink
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(2)
            Text {
                Layout.fillWidth: true
                text: tile.title
                color: Theme.ink
                font.pixelSize: Ui.sp(13)
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                color: Theme.inkMuted
                font.pixelSize: Ui.sp(11)
            }
        }
    }
}
