pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Community options": the caller's personal actions and the entry points to the channel
// sheets. An entry whose sheet the caller could only look at is not offered. A tap closes the
// drawer first, then asks for its action.
BottomSheet {
    id: drawer

    property bool isFavorite: false
    // Renaming members and disappearing messages are the owner's and admins'.
    property bool isAdmin: false
    // The joining password and the group permissions: admins, or members the settings let in.
    property bool canEditControls: false

    signal favoriteRequested()
    signal clearChatRequested()
    signal reportRequested()
    signal memberSearchRequested()
    signal disappearingMessagesRequested()
    signal lockRequested()
    signal permissionsRequested()

    // Closes the drawer, then runs the entry's action.
    function run(action) {
        close();
        action();
    }

    objectName: "communityOptionsDrawer"
    // Takes the keys when it opens, so that Escape closes it and Tab walks the entries.
    focus: true
    bodyHeight: column.implicitHeight + Ui.w(16)

    component Entry: RowButton {
        id: entry
        property string iconName
        property color tint: Theme.ink
        signal chosen()
        Layout.fillWidth: true
        Accessible.role: Accessible.Button
        Accessible.name: entry.text
        padding: Ui.w(12)
        background: Rectangle {
            radius: 10
            color: entry.down ? Theme.divider : "transparent"
        }
        contentItem: RowLayout {
            spacing: Ui.w(16)
            OptionsIcon {
                name: entry.iconName
                size: Ui.w(22)
                color: entry.tint
            }
            Text {
                Layout.fillWidth: true
                text: entry.text
                color: entry.tint
                font.pixelSize: Ui.sp(15)
                font.weight: Font.Bold
            }
        }
        onClicked: entry.chosen()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(12)
        spacing: 0

        Text {
            Layout.leftMargin: Ui.w(12)
            Layout.bottomMargin: Ui.w(6)
            text: "Community options"
            color: Theme.ink
            font.pixelSize: Ui.sp(17)
            font.weight: Font.Bold
        }
        Entry {
            objectName: "optionFavorite"
            text: drawer.isFavorite ? "Remove from favourites" : "Add to favourites"
            iconName: drawer.isFavorite ? "star" : "star_border"
            onChosen: drawer.run(drawer.favoriteRequested)
        }
        Entry {
            objectName: "optionClearChat"
            text: "Clear whole chat"
            iconName: "brush"
            onChosen: drawer.run(drawer.clearChatRequested)
        }
        Entry {
            objectName: "optionReport"
            text: "Report group"
            iconName: "report"
            tint: Theme.alert
            onChosen: drawer.run(drawer.reportRequested)
        }
        Entry {
            objectName: "optionRenameMembers"
            visible: drawer.isAdmin
            text: "Rename community members"
            iconName: "badge"
            onChosen: drawer.run(drawer.memberSearchRequested)
        }
        Entry {
            objectName: "optionDisappearing"
            visible: drawer.isAdmin
            text: "Disappearing messages"
            iconName: "timer"
            onChosen: drawer.run(drawer.disappearingMessagesRequested)
        }
        Entry {
            objectName: "optionLock"
            visible: drawer.canEditControls
            text: "Community joining password"
            iconName: "lock"
            onChosen: drawer.run(drawer.lockRequested)
        }
        Entry {
            objectName: "optionPermissions"
            visible: drawer.canEditControls
            text: "Group permissions"
            iconName: "shield"
            onChosen: drawer.run(drawer.permissionsRequested)
        }
    }
}
