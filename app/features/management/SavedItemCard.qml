pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One saved message: its picture, the type chip, the community, the text, the sender and when it
// was saved. A swipe to the start side or the bookmark button asks to remove it.
SwipeDelegate {
    id: savedCard

    // The card's roles: key, style, chip, community, text, media, voiceLine, sender, time.
    required property var model
    readonly property string key: model.key
    readonly property string style: model.style
    readonly property string chip: model.chip
    readonly property string community: model.community
    readonly property string message: model.text
    readonly property string media: model.media
    readonly property bool voiceLine: model.voiceLine
    readonly property string sender: model.sender
    readonly property string time: model.time

    signal unsaveRequested(string id)

    readonly property color tint: ({
        "image": Theme.savedImage,
        "video": Theme.softRed,
        "voice": Theme.savedVoice,
        "gif": Theme.savedGif
    })[savedCard.style] ?? Theme.savedText
    readonly property color faint: Theme.withAlpha(Theme.inkOnDark, 0.08)

    objectName: "savedCard_" + key
    Accessible.name: savedCard.chip + " from " + savedCard.community + ": " + savedCard.message
    padding: 0
    swipe.left: null
    swipe.right: Rectangle {
        width: savedCard.width
        height: savedCard.height
        radius: Ui.r(14)
        color: Theme.withAlpha(Theme.alert, 0.18)
        OptionsIcon {
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(20)
            anchors.verticalCenter: parent.verticalCenter
            name: "bookmark_remove"
            size: Ui.w(24)
            color: Theme.alert
        }
    }
    swipe.onCompleted: savedCard.unsaveRequested(savedCard.key)

    background: Rectangle {
        radius: Ui.r(14)
        color: Theme.savedCard
        border.width: 1
        border.color: savedCard.faint
    }

    contentItem: SavedCardBody {
        style: savedCard.style
        chip: savedCard.chip
        community: savedCard.community
        message: savedCard.message
        media: savedCard.media
        voiceLine: savedCard.voiceLine
        sender: savedCard.sender
        time: savedCard.time
        tint: savedCard.tint
        onUnsaveRequested: savedCard.unsaveRequested(savedCard.key)
    }
}
