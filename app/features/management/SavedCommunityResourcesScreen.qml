pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Saved messages": what the user saved from any community, in six tabs by message type. A
// card leaves by a swipe to the start side or its bookmark button; "Undo" puts it back. The page
// is dark in both themes.
Page {
    id: page

    objectName: "savedCommunityResourcesScreen"
    Accessible.name: "Saved messages"

    property ServicesContextHolder services
    // The chat's user: its profile id, else the session's user.
    property string profileId

    background: Rectangle { color: Theme.nightPage }

    SavedResourcesScreenState {
        id: saved
        services: page.services
        profileId: page.profileId
        onRemoved: id => {
            snackBar.show("Removed from saved", "Undo", id);
            undoTimer.restart();
        }
    }

    header: ToolBar {
        implicitHeight: headerColumn.implicitHeight
        background: Rectangle { color: Theme.nightPage }
        ColumnLayout {
            id: headerColumn
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(56)
                spacing: Ui.w(4)
                IconButton {
                    objectName: "savedBackButton"
                    padding: 6
                    size: Ui.w(24) + 12
                    Accessible.name: "Back"
                    enabled: page.StackView.view !== null
                    contentItem: OptionsIcon { name: "back"; size: Ui.w(24); color: Theme.inkOnDark }
                    // In a chat's tab the page is alone on the tab's own stack: clearing it
                    // shows the chat again.
                    onClicked: {
                        const view = page.StackView.view;
                        if (view.depth > 1)
                            view.pop();
                        else
                            view.clear();
                    }
                }
                ReadingText {
                    Layout.fillWidth: true
                    text: "Saved messages"
                    color: Theme.inkOnDark
                    font.pixelSize: Ui.sp(18)
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
            }
            TabBar {
                id: tabs
                objectName: "savedTabs"
                Layout.fillWidth: true
                background: null
                Repeater {
                    model: saved.tabLabels
                    delegate: TabButton {
                        id: tabButton
                        required property string modelData
                        required property int index
                        objectName: "savedTab_" + saved.tabKeys[index]
                        width: implicitWidth
                        text: modelData
                        Accessible.name: modelData
                        background: null
                        contentItem: Text {
                            text: tabButton.text
                            color: tabButton.checked ? Theme.inkOnDark : Theme.savedInkMuted
                            font.pixelSize: Ui.sp(14)
                            font.weight: tabButton.checked ? Font.Bold : Font.Normal
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
            }
        }
    }

    BusyIndicator {
        objectName: "savedLoading"
        anchors.centerIn: parent
        visible: saved.loading
        running: visible
        Accessible.name: "Loading saved messages"
    }

    // Without a backend session the saved rows are not the backend's to give: the page says so
    // in place of empty tabs.
    EmailSignInCard {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Ui.w(16)
        visible: saved.needsSignIn
        services: page.services
        what: "Your saved messages"
    }

    StackLayout {
        anchors.fill: parent
        visible: !saved.loading && !saved.needsSignIn
        currentIndex: tabs.currentIndex

        Repeater {
            model: saved.tabKeys
            delegate: Item {
                id: tabPage
                required property string modelData
                readonly property var cards: saved.tab(modelData)

                ListView {
                    objectName: "savedList_" + tabPage.modelData
                    anchors.fill: parent
                    anchors.margins: Ui.w(12)
                    visible: tabPage.cards.count > 0
                    clip: true
                    spacing: Ui.h(10)
                    model: tabPage.cards
                    ScrollBar.vertical: ScrollBar {}
                    delegate: SavedItemCard {
                        width: ListView.view.width
                        onUnsaveRequested: id => saved.unsave(id)
                    }
                }

                // No cards in this tab.
                ColumnLayout {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - Ui.w(48), Ui.w(320))
                    visible: tabPage.cards.count === 0
                    spacing: Ui.h(8)
                    OptionsIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "bookmark_border"
                        size: Ui.w(48)
                        color: Theme.savedInkMuted
                    }
                    ReadingText {
                        objectName: "savedEmptyLine"
                        Layout.fillWidth: true
                        text: saved.emptyLine(tabPage.modelData)
                        color: Theme.inkOnDark
                        font.pixelSize: Ui.sp(16)
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    ReadingText {
                        Layout.fillWidth: true
                        text: "Long-press any message and tap\n\"Save / Star\" to keep it here."
                        color: Theme.savedInkMuted
                        font.pixelSize: Ui.sp(13)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    SnackBar {
        id: snackBar
        parent: page.Overlay.overlay
        onActionTriggered: value => saved.undo(value)
    }
    // A snack bar with an action stays up by itself; this one goes after four seconds.
    Timer {
        id: undoTimer
        interval: 4000
        onTriggered: snackBar.close()
    }
}
