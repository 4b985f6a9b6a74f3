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
        anchors.verticalCenter: parent.verticalCenter
        x: 16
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
            anchors.verticalCenter: parent.verticalCenter
            text: "Thoughts of " + (strip.profile && strip.profile.username ? strip.profile.username
                                                                            : "you")
            color: Theme.textOnSurface
            opacity: 0.6
        }
    }
}
