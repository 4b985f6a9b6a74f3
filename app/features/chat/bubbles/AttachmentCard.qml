import QtQuick
import Korvantis

// An attachment or drop row: the audio card, the file card, or the drop's card, as the row's
// look says.
Item {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var row
    required property string look
    required property bool mine
    property bool ownPendingCopy: false
    // Who sent it, as screen readers name the drop's card ("You" for one's own).
    property string senderName

    signal momentRequested(var row)

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        sourceComponent: root.look === "audio" ? audio : root.look === "file" ? file : moment
    }
    Component {
        id: audio
        AudioMessage { services: root.services; message: root.row; isMine: root.mine }
    }
    Component {
        id: file
        FileMessage { services: root.services; message: root.row; isMine: root.mine }
    }
    Component {
        id: moment
        MomentCard {
            row: root.row
            look: root.look
            mine: root.mine
            ownPendingCopy: root.ownPendingCopy
            senderName: root.senderName
            onOpenRequested: root.momentRequested(root.row)
        }
    }
}
