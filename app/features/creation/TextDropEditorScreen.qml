import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Stand-in for the text-drop editor: it shows the canvas it was given and closes with no rows.
// finished(rows) hands back the community_messages rows it inserted (a list) or null.
Item {
    id: editor

    objectName: "textDropEditorScreen"

    property string communityId
    property string communityName
    property var profileId: null
    // 1 premium dark grey, 2 soft clean white, 3 colourful gradient.
    property int canvasBgColor: 1

    signal finished(var rows)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: editor.canvasBgColor === 2 ? "white"
                     : editor.canvasBgColor === 3 ? "#FF6B9C" : "#20242E"
            }
            GradientStop {
                position: 1
                color: editor.canvasBgColor === 2 ? "#F0F3F8"
                     : editor.canvasBgColor === 3 ? "#20C8FF" : "#0D111A"
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14
        Text {
            Layout.fillWidth: true
            text: "Text or link drop for " + editor.communityName
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: editor.canvasBgColor === 2 ? "#10131C" : "white"
        }
        Text {
            Layout.fillWidth: true
            text: "Writing text drops arrives in a later version."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: editor.canvasBgColor === 2 ? "#5f6368" : "#c5cad3"
        }
        Button {
            objectName: "textDropClose"
            Layout.alignment: Qt.AlignHCenter
            text: "Close"
            Accessible.name: "Close"
            onClicked: editor.finished(null)
        }
    }
}
