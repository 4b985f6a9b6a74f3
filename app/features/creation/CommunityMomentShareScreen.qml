import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Stand-in for the drop share screen: it takes the values the chat gives and closes with no
// rows. finished(rows) hands back the community_messages rows it inserted (a list) or null.
Page {
    id: page

    objectName: "communityMomentShareScreen"

    property string communityId
    property string communityName
    property var profileId: null
    // The context of the screen that made this.
    property ServicesContextHolder services
    // The text-drop editor's canvas when it opened this page; null otherwise.
    property var editorPayload: null

    signal finished(var rows)

    function close(rows) {
        finished(rows);
        if (StackView.view)
            StackView.view.pop();
    }

    background: Rectangle { color: Theme.isDark ? "#0d0f14" : "white" }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14
        Text {
            Layout.fillWidth: true
            text: "Drop into " + page.communityName
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.ink
        }
        Text {
            Layout.fillWidth: true
            text: "Sharing files as drops arrives in a later version."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: "#8a8f98"
        }
        Button {
            objectName: "momentShareClose"
            Layout.alignment: Qt.AlignHCenter
            text: "Close"
            Accessible.name: "Close"
            onClicked: page.close(null)
        }
    }
}
