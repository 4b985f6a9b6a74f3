pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The profile's links (up to 12, newest first): add, rename and remove them. The link sheet adds a
// link or renames one; an address without an http(s) scheme gets "https://".
Page {
    id: screen

    objectName: "profileLinksScreen"
    Accessible.name: "Profile links"

    property ServicesContextHolder services
    property string profileId

    signal finished()

    background: Rectangle { color: Theme.settingsPage }

    function _close() {
        screen.finished();
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
    }

    function _edit(row) {
        linkSheet.editedId = row ? String(row.id) : "";
        titleField.text = row && row.title ? String(row.title) : "";
        addressField.text = row && row.url ? String(row.url) : "";
        linkSheet.open();
    }

    ProfileLinksState {
        id: links
        services: screen.services
        profileId: screen.profileId
        onLinkSaved: linkSheet.close()
        onNotice: text => snackBar.show(text)
    }

    header: ToolBar {
        background: Rectangle { color: Theme.settingsPage }
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "profileLinksBack"
                Accessible.name: "Back"
                padding: 6
                size: 34
                contentItem: ProfileGlyph { name: "back"; size: 22; color: Theme.inkStrong }
                onClicked: screen._close()
            }
            Label {
                Layout.fillWidth: true
                text: "Profile links"
                color: Theme.inkStrong
                font.pixelSize: 18
                font.weight: Font.Bold
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: links.loading
        running: visible
        Accessible.name: "Loading"
    }

    ColumnLayout {
        id: listHeader
        anchors.left: parent.left
        anchors.right: parent.right
        visible: !links.loading

        spacing: 8
        Item { Layout.preferredHeight: 8 }
        Label {
            Layout.leftMargin: 16
            text: "Share what matters"
            color: Theme.inkStrong
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            objectName: "linksSummary"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: links.linkCount + "/12 links · Titles appear above each link on your profile."
            color: Theme.textSecondary
            wrapMode: Text.WordWrap
        }
        Rectangle {
            objectName: "noLinksCard"
            visible: links.linkCount === 0
            Layout.fillWidth: true
            Layout.margins: 16
            // A narrow window wraps the hint: the card grows with it.
            Layout.preferredHeight: Math.max(150, emptyNote.implicitHeight + 32)
            radius: 18
            color: Theme.panelSurface
            ColumnLayout {
                id: emptyNote
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 6
                ProfileGlyph {
                    Layout.alignment: Qt.AlignHCenter
                    name: "link_off"
                    size: 32
                    color: Theme.textSecondary
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "No links yet"
                    color: Theme.inkStrong
                    font.weight: Font.Bold
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Add a website, store, or anything you want to share."
                    color: Theme.textSecondary
                }
            }
        }
    }

    ListView {
        id: list
        anchors.top: listHeader.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !links.loading
        model: links.links
        clip: true
        // Room at the end so that the add button hides no row.
        bottomMargin: 96
        delegate: RowButton {
            id: linkRow
            required property var row
            required property string title
            required property string url
            width: ListView.view.width
            objectName: "profileLink_" + url
            Accessible.name: title
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: Theme.withAlpha(Theme.brandIndigo, 0.15)
                    ProfileGlyph {
                        anchors.centerIn: parent
                        name: "link"
                        size: 20
                        color: Theme.brandIndigo
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: linkRow.title
                        color: Theme.inkStrong
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: linkRow.url
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
                IconButton {
                    objectName: "linkMenu_" + linkRow.url
                    Accessible.name: "Options for " + (linkRow.title || linkRow.url)
                    padding: 6
                    size: 32
                    contentItem: ProfileGlyph { name: "more"; size: 20; color: Theme.textSecondary }
                    onClicked: linkMenu.open()
                }
            }

            Menu {
                id: linkMenu
                x: linkRow.width - width
                // What readers call the open menu (a menu's title is not read by itself).
                title: "Options for " + (linkRow.title || linkRow.url)
                function _nameForReaders() {
                    if (contentItem && contentItem.parent)
                        contentItem.parent.Accessible.name = title;
                }
                onAboutToShow: _nameForReaders()
                onTitleChanged: _nameForReaders()
                MenuItem {
                    objectName: "renameLink"
                    text: "Rename link"
                    onTriggered: screen._edit(linkRow.row)
                }
                MenuItem {
                    objectName: "removeLink"
                    text: "Remove link"
                    onTriggered: links.removeLink(String(linkRow.row.id))
                }
            }
        }
    }

    RoundButton {
        objectName: "addLinkButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: links.linkCount < 12
        // A new link needs the list, to go above every link in it.
        enabled: links.canAdd
        text: "Add link"
        Accessible.name: "Add link"
        padding: 16
        contentItem: Row {
            spacing: 8
            ProfileGlyph {
                anchors.verticalCenter: parent.verticalCenter
                name: "add_link"
                size: 20
                color: Theme.textInverse
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Add link"
                color: Theme.textInverse
                font.weight: Font.DemiBold
            }
        }
        onClicked: screen._edit(null)
    }

    // A sheet field with its icon in front.
    component IconField: TextField {
        id: iconField
        property string iconName
        leftPadding: 40
        ProfileGlyph {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: iconField.iconName
            size: 18
            color: Theme.textSecondary
        }
    }

    BottomSheet {
        id: linkSheet
        property string editedId
        heightFactor: 0.9
        bodyHeight: sheetColumn.implicitHeight + 24

        ColumnLayout {
            id: sheetColumn
            width: parent.width - 40
            x: 20
            spacing: 12
            Label {
                text: linkSheet.editedId === "" ? "Add link" : "Rename link"
                color: Theme.inkStrong
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Label {
                Layout.fillWidth: true
                text: "A title is optional. Without one, the link itself is shown."
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
            }
            IconField {
                id: titleField
                iconName: "edit"
                objectName: "linkTitleField"
                Layout.fillWidth: true
                placeholderText: "Link title (optional)"
                Accessible.name: "Link title (optional)"
            }
            IconField {
                id: addressField
                iconName: "link"
                objectName: "linkAddressField"
                Layout.fillWidth: true
                placeholderText: "https://example.com"
                Accessible.name: "Link address"
                inputMethodHints: Qt.ImhUrlCharactersOnly
            }
            Button {
                objectName: "saveLinkButton"
                Layout.fillWidth: true
                text: linkSheet.editedId === "" ? "Add link" : "Save changes"
                Accessible.name: text
                onClicked: links.saveLink(linkSheet.editedId, titleField.text, addressField.text)
            }
        }
    }

    SnackBar {
        id: snackBar
    }
}
