pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The saved accounts to choose from, and "Add another account".
ColumnLayout {
    id: switcher

    property var accounts: []
    // A tile was chosen: its profile id (empty when absent).
    signal select(string profileId)
    signal addAnotherAccount()

    spacing: Ui.h(12)

    Label {
        text: "Choose Account"
        font.family: "Oswald"
        font.bold: true
        font.pixelSize: Ui.r(26)
        color: Theme.text
    }
    Label {
        Layout.fillWidth: true
        text: "Select an authorized Korvantis account to continue."
        wrapMode: Text.WordWrap
        font.pixelSize: Ui.r(14)
        color: Theme.textSecondary
        Layout.bottomMargin: Ui.h(8)
    }

    Repeater {
        model: switcher.accounts
        AccountTile {
            required property var modelData
            Layout.fillWidth: true
            account: modelData
            onSelect: profileId => switcher.select(profileId)
        }
    }

    RowButton {
        objectName: "addAnotherAccount"
        text: "Add another account"
        // A delegate is read as a list item: a button in its place says what it does.
        Accessible.ignored: true
        Layout.fillWidth: true
        onClicked: switcher.addAnotherAccount()
        TapTarget {
            objectName: "addAnotherAccountReader"
            Accessible.name: parent.text
            onActivated: parent.clicked()
        }
        contentItem: RowLayout {
            spacing: Ui.r(10)
            LoginIcon {
                name: "add"
                size: Ui.r(22)
                color: Theme.accent
            }
            Label {
                Layout.fillWidth: true
                text: "Add another account"
                Accessible.ignored: true // the button says it
                font.pixelSize: Ui.r(15)
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }
        background: Rectangle {
            radius: Ui.r(18)
            color: "transparent"
            border.color: Theme.signinCardBorder
        }
    }
}
