import QtQuick
import QtQuick.Controls
import Korvantis

// The thoughts strip under the communities page's search bar: for now the add button and the
// user's name.
Item {
    id: strip

    objectName: "thoughtsManager"

    property var profileId: null
    // The active saved-account map: the picture and name of the user's own note.
    property var profile: null

    implicitHeight: 72

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: strip.width - 2 * x
        spacing: 10

        Rectangle {
            width: 48
            height: 48
            radius: 24
            color: Theme.isDark ? "#1c222b" : "#e4e4e4"

            Label {
                anchors.centerIn: parent
                text: "+"
                font.pixelSize: 22
                color: Theme.textOnSurface
            }
        }

        Label {
            objectName: "thoughtsTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - 48 - row.spacing)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: "Thoughts of " + (strip.profile && strip.profile.username ? strip.profile.username
                                                                            : "you")
            color: Theme.textOnSurface
            opacity: 0.6
        }
    }
}
