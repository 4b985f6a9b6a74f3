import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The "Community Lite" row: whether the community's home-screen shortcut exists, a refresh, and
// adding or (once added) removing it. Each outcome is told through notice(text).
RowButton {
    id: row

    property bool isAddedToHome: false
    readonly property string subtitle: isAddedToHome ? "Added to Home Screen (tap remove)"
                                                     : "Launch this community directly from Home Screen"

    signal notice(string text)

    function refresh() {
        isAddedToHome = shortcut.isAdded();
        notice(isAddedToHome ? "Shortcut present on Home Screen" : "Shortcut not present");
    }

    function add() {
        if (shortcut.requestAddToHome()) {
            isAddedToHome = true;
            notice("Community Lite added to home screen");
        } else {
            notice("Home screen shortcut is not available");
        }
    }

    objectName: "communityLiteRow"
    Layout.fillWidth: true
    padding: Ui.w(12)
    text: "Community Lite"
    Accessible.name: text
    Accessible.description: subtitle
    Component.onCompleted: isAddedToHome = shortcut.isAdded()

    CommunityLiteShortcut {
        id: shortcut
    }

    background: Rectangle {
        radius: Ui.r(14)
        color: Theme.background
    }
    contentItem: RowLayout {
        spacing: Ui.w(12)
        SettingsIcon {
            name: row.isAddedToHome ? "check_circle" : "bolt"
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
                text: row.subtitle
                color: Theme.inkMuted
                font.pixelSize: Ui.sp(12)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        IconButton {
            objectName: "communityLiteRefresh"
            padding: 6
            size: Ui.w(20) + 12
            Accessible.name: "Refresh Community Lite"
            onClicked: row.refresh()
            contentItem: SettingsIcon {
                name: "refresh"
                size: Ui.w(20)
                color: Theme.ink
            }
        }
        IconButton {
            objectName: row.isAddedToHome ? "communityLiteRemove" : "communityLiteAdd"
            padding: 6
            size: Ui.w(20) + 12
            Accessible.name: row.isAddedToHome ? "Remove Community Lite" : "Add Community Lite"
            onClicked: row.isAddedToHome ? removeDialog.open() : row.add()
            contentItem: SettingsIcon {
                name: row.isAddedToHome ? "delete" : "add"
                size: Ui.w(20)
                color: Theme.ink
            }
        }
    }

    MemberConfirmDialog {
        id: removeDialog
        objectName: "communityLiteRemoveDialog"
        title: "Remove shortcut?"
        text: "Remove this Community Lite shortcut from your Home Screen?"
        confirmLabel: "Remove"
        onConfirmed: {
            shortcut.removeFromHome();
            row.isAddedToHome = false;
            row.notice("Community Lite removed from Home Screen");
        }
    }
}
