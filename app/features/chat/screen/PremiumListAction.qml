import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// One entry of the chat's sheets: an icon on a 36 px disc, the bold title and, when given, a
// subtitle of at most two lines. A danger entry is drawn red.
RowButton {
    id: action

    property string glyph
    property string title
    property string subtitle
    property bool danger: false

    readonly property color _accent: danger ? Theme.danger : (Theme.ink)

    Accessible.name: title
    padding: 8
    leftPadding: 14
    rightPadding: 14
    background: Rectangle {
        color: action.down ? (Theme.chatRowBackground) : "transparent"
        radius: 14
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: action.danger ? Theme.chatRedSoft
                                 : (Theme.premiumActionRow)
            Text {
                anchors.centerIn: parent
                text: action.glyph
                font.pixelSize: 16
                color: action._accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: action.title
                elide: Text.ElideRight
                font.pixelSize: 14
                font.bold: true
                color: action._accent
            }
            Text {
                Layout.fillWidth: true
                visible: action.subtitle.trim() !== ""
                text: action.subtitle
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.chatTextMuted
            }
        }
    }
}
