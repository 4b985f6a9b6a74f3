import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The communities page, the shell pager's first page (the communities part fills it in).
// Its header already reaches every callback the shell hands it.
Item {
    id: page

    objectName: "communityContent"

    property bool isDark: Theme.isDark
    // Free space under the content for the navigation bar.
    property real bottomInset: 100
    // The active saved-account map, or null.
    property var account: null

    signal toggleTheme()
    signal openAccountSheet()
    signal openSettings()
    // A member community's row (id, name, avatar_url, slug, description, member_count,
    // is_public, card_asset).
    signal openCommunity(var community)
    signal openSearchTab()
    signal openCommunityPreviewTab(var payload)

    readonly property color _textColor: isDark ? "white" : "black"

    function _openSearch() {
        if ((Window.window ? Window.width : page.width) >= 768) {
            page.openSearchTab();
            return;
        }
        let item = page;
        while (item && !item.StackView.view)
            item = item.parent;
        if (item)
            item.StackView.view.push(Qt.resolvedUrl("SearchCommunitiesScreen.qml"),
                                     { isDark: page.isDark,
                                       profileId: page.account ? page.account.profile_id : null });
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.bottomMargin: page.bottomInset
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            RoundButton {
                objectName: "accountButton"
                implicitWidth: 40
                implicitHeight: 40
                text: page.account && page.account.username
                      ? String(page.account.username).charAt(0).toUpperCase() : "?"
                onClicked: page.openAccountSheet()
            }

            Label {
                Layout.fillWidth: true
                text: "Communities"
                font.pixelSize: 22
                font.bold: true
                color: page._textColor
                elide: Text.ElideRight
            }

            ToolButton {
                objectName: "searchButton"
                text: "\u2315"
                font.pixelSize: 20
                palette.buttonText: page._textColor
                onClicked: page._openSearch()
            }
            ToolButton {
                objectName: "themeButton"
                text: page.isDark ? "\u2600" : "\u263e"
                font.pixelSize: 20
                palette.buttonText: page._textColor
                onClicked: page.toggleTheme()
            }
            ToolButton {
                objectName: "settingsButton"
                text: "\u2699"
                font.pixelSize: 20
                palette.buttonText: page._textColor
                onClicked: page.openSettings()
            }
        }

        ThoughtsManager {
            Layout.fillWidth: true
            profileId: page.account ? page.account.profile_id : null
            profile: page.account
        }

        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 24
            text: page.account ? "Communities of " + (page.account.username || "User")
                               : "Loading your account\u2026"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            color: page._textColor
            opacity: 0.6
        }
    }
}
