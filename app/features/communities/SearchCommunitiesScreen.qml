import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Korvantis

// Finds communities by name and accounts by username. An empty field shows an introduction and
// a few verified communities. A chosen row opens as a pushed page, or, in a wide window whose
// shell handles it (opensPreviewInShell / opensProfileInShell), through the two signals.
Page {
    id: screen

    objectName: "searchCommunitiesScreen"
    Accessible.name: "Search communities"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property color searchFieldColor: Theme.searchField
    property color hintColor: Theme.communityHint
    property color textColor: Theme.text
    property var profileId: null
    // Set by the shell's search tab: from 768 px it opens profiles and previews as tabs.
    property bool opensProfileInShell: false
    property bool opensPreviewInShell: false

    signal openUserProfile(string userId, var username, var avatarUrl)
    signal openCommunityPreview(var payload)

    readonly property color accent: Theme.accentIndigo
    // Sized against its own width: in a wide window it is a tab of the right pane.
    readonly property color _dimText: Theme.withAlpha(textColor, 0.55)
    readonly property color _cardColor: Theme.communitySearchCard
    readonly property color _dividerColor: Theme.withAlpha(textColor, 0.08)
    // The masks and gradients below need a GPU renderer; the software one shows plain pictures
    // and text.
    readonly property bool _effects: GraphicsInfo.api !== GraphicsInfo.Software
    // 0 to 1 every 3 s: turns the gradient of the support address.
    property real _gradientTurn: 0

    NumberAnimation on _gradientTurn {
        running: screen.visible && screen.Window.visibility !== Window.Hidden && screen.Window.visibility !== Window.Minimized
                 && !UserActivity.resting
        from: 0
        to: 1
        duration: 3000
        // A decoration: two turns each time it is shown, then it rests.
        loops: 2
    }

    background: Rectangle {
        color: Theme.textInverse
    }

    SearchCommunitiesScreenState {
        id: search
        services: screen.services
        searchText: searchBar.text
    }

    Component.onCompleted: search.start()

    function _windowWidth() {
        return Window.window ? Window.width : screen.width;
    }

    // The StackView this page is on, or the one of the page around its tab.
    function _stackView() {
        let item = screen;
        while (item && !item.StackView.view)
            item = item.parent;
        return item ? item.StackView.view : null;
    }

    function _openCommunity(row) {
        const payload = search.communityPayload(row, screen.profileId);
        if (search.opensInShell(screen._windowWidth(), screen.opensPreviewInShell)) {
            screen.openCommunityPreview(payload);
            return;
        }
        const view = screen._stackView();
        if (view)
            view.push(Qt.resolvedUrl("CommunityPreviewScreen.qml"),
                      Object.assign({ services: screen.services }, payload));
    }

    function _openAccount(row) {
        const target = search.accountTarget(row);
        if (search.opensInShell(screen._windowWidth(), screen.opensProfileInShell)) {
            screen.openUserProfile(target.userId, target.username, target.avatarUrl);
            return;
        }
        const view = screen._stackView();
        if (view)
            view.push(Qt.resolvedUrl("../profiles/OtherUsersProfileScreen.qml"), {
                services: screen.services,
                userId: target.userId,
                username: target.username,
                avatarUrl: target.avatarUrl
            });
    }

    component Divider: Rectangle {
        implicitHeight: 1
        color: screen._dividerColor
    }

    // A name on one line, elided, with the verified mark right after it.
    component NameLine: Item {
        id: nameLine

        property string text
        property bool verified

        implicitHeight: nameLabel.implicitHeight

        Label {
            id: nameLabel
            width: Math.min(implicitWidth,
                            nameLine.width - (nameLine.verified ? mark.width + 4 : 0))
            text: nameLine.text
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Ui.inPane(15, screen.width)
            font.bold: true
            color: screen.textColor
        }
        SearchGlyph {
            id: mark
            x: nameLabel.width + 4
            anchors.verticalCenter: nameLabel.verticalCenter
            visible: nameLine.verified
            name: "verified"
            size: 16
            color: screen.accent
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 16
            spacing: 8

            Item {
                objectName: "backButton"
                Accessible.role: Accessible.Button
                activeFocusOnTab: true
                Accessible.name: "Back"
                Accessible.onPressAction: Routes.back(screen.StackView.view)
                // Only a pushed page closes; the shell's tab stays until the tab bar closes it.
                visible: screen.StackView.view !== null
                implicitWidth: 40
                implicitHeight: 40

                SearchGlyph {
                    anchors.centerIn: parent
                    name: "back"
                    color: screen.textColor
                }
                TapHandler {
                    onTapped: Routes.back(screen.StackView.view)
                }
            }

            SearchBar {
                id: searchBar
                objectName: "searchBar"
                Layout.fillWidth: true
                Layout.leftMargin: screen.StackView.view !== null ? 0 : 8
                fillColor: screen.searchFieldColor
                hintColor: screen.hintColor
                textColor: screen.textColor
                readOnly: false
                autofocus: true
                glowWhenFocused: true
            }
        }

        // Section picker: Communities (0) and Accounts (1).
        Rectangle {
            objectName: "sectionPicker"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 40
            radius: 12
            color: screen._cardColor

            Rectangle {
                x: 3 + search.searchSection * (parent.width - 6) / 2
                y: 3
                width: (parent.width - 6) / 2
                height: parent.height - 6
                radius: 10
                color: Theme.communitySearchField

                Behavior on x {
                    NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
                }
            }

            Row {
                anchors.fill: parent
                anchors.margins: 3

                Repeater {
                    model: ["Communities", "Accounts"]

                    Item {
                        id: segment

                        required property string modelData
                        required property int index

                        objectName: "section_" + index
                        Accessible.role: Accessible.PageTab
                        activeFocusOnTab: true
                        Accessible.name: modelData
                        Accessible.checkable: true
                        Accessible.checked: search.searchSection === index
                        Accessible.onPressAction: search.searchSection = segment.index
                        width: parent.width / 2
                        height: parent.height

                        Label {
                            anchors.centerIn: parent
                            text: segment.modelData
                            font.pixelSize: Ui.inPane(14, screen.width)
                            font.bold: true
                            color: search.searchSection === segment.index ? screen.textColor
                                                                          : screen._dimText
                            Behavior on color {
                                ColorAnimation { duration: 180 }
                            }
                        }
                        TapHandler {
                            onTapped: search.searchSection = segment.index
                        }
                    }
                }
            }
        }

        // Platform chips, only for accounts.
        ListView {
            objectName: "platformPicker"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            implicitHeight: 34
            visible: search.searchSection === 1
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: search.platformChips

            delegate: Rectangle {
                id: chip

                required property var modelData
                readonly property bool selected: search.platformFilter === modelData.value

                objectName: "platform_" + modelData.value
                Accessible.role: Accessible.RadioButton
                activeFocusOnTab: true
                Accessible.name: modelData.label
                Accessible.onPressAction: search.selectPlatform(chip.modelData.value)
                width: chipLabel.implicitWidth + 28
                height: 34
                radius: 17
                color: selected ? screen.accent : "transparent"
                border.width: selected ? 0 : 1
                border.color: Theme.withAlpha(screen.textColor, 0.2)

                Label {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    font.pixelSize: Ui.inPane(13, screen.width)
                    font.bold: chip.selected
                    color: chip.selected ? Theme.inkOnDark : screen.textColor
                }
                TapHandler {
                    onTapped: search.selectPlatform(chip.modelData.value)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: defaultView
                objectName: "defaultView"
                anchors.fill: parent
                visible: searchBar.text.length === 0
                contentHeight: intro.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: intro
                    x: 16
                    width: defaultView.width - 32
                    spacing: 14

                    ListView {
                        objectName: "pictureStrip"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        implicitHeight: 160
                        orientation: ListView.Horizontal
                        spacing: 10
                        clip: true
                        model: ["3", "5", "6", "7", "8"]

                        delegate: Item {
                            id: tile

                            required property string modelData

                            width: 120
                            height: 160

                            Image {
                                id: tilePicture
                                anchors.fill: parent
                                source: "qrc:/korvantis/assets/" + tile.modelData + ".png"
                                sourceSize.width: 240
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                visible: !screen._effects
                            }
                            Rectangle {
                                id: tileShape
                                anchors.fill: parent
                                radius: 14
                                visible: false
                            }
                            OpacityMask {
                                anchors.fill: parent
                                visible: screen._effects
                                source: tilePicture
                                maskSource: tileShape
                            }
                        }
                    }

                    Label {
                        Layout.fillWidth: true
                        text: "Search Your Precious Communities"
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.pixelSize: Ui.inPane(20, screen.width)
                        font.bold: true
                        color: screen.textColor
                    }

                    Label {
                        Layout.fillWidth: true
                        text: "Join the best communities all around the world and unlock the most precious and useful items from your favorite creators. We prefer joining verified communities for better rewards and security. For any inquiry or issue, please visit the Velto-Help Centre or contact us at "
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeight: 1.25
                        font.pixelSize: Ui.inPane(13, screen.width)
                        color: screen._dimText
                    }

                    // The support address in the turning pink-coral gradient; a tap mails it.
                    Item {
                        id: mailLink
                        objectName: "supportMailLink"
                        Accessible.role: Accessible.Link
                        activeFocusOnTab: true
                        Accessible.name: "E-mail " + search.supportEmail
                        Accessible.onPressAction: search.openSupportMail()
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: mailText.implicitWidth
                        implicitHeight: mailText.implicitHeight

                        readonly property real _angle: screen._gradientTurn * 2 * Math.PI
                        readonly property real _dx: Math.cos(_angle) * width / 2
                        readonly property real _dy: Math.sin(_angle) * width / 2

                        Text {
                            id: mailText
                            text: search.supportEmail
                            font.pixelSize: Ui.inPane(14, screen.width)
                            font.bold: true
                            color: Theme.communityGradientOrange
                            visible: !screen._effects
                        }
                        LinearGradient {
                            anchors.fill: parent
                            visible: screen._effects
                            source: mailText
                            start: Qt.point(mailLink.width / 2 - mailLink._dx,
                                            mailLink.height / 2 - mailLink._dy)
                            end: Qt.point(mailLink.width / 2 + mailLink._dx,
                                          mailLink.height / 2 + mailLink._dy)
                            gradient: Gradient {
                                GradientStop { position: 0; color: Theme.communityGradientPink }
                                GradientStop { position: 0.5; color: Theme.communityGradientOrange }
                                GradientStop { position: 1; color: Theme.communityGradientPink }
                            }
                        }
                        TapHandler {
                            onTapped: search.openSupportMail()
                        }
                    }

                    Label {
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        visible: search.verifiedCommunities.length > 0
                        text: "Get started with"
                        font.pixelSize: Ui.inPane(16, screen.width)
                        font.bold: true
                        color: screen.textColor
                    }

                    Repeater {
                        model: search.verifiedCommunities.slice(0, 5)

                        Rectangle {
                            id: verifiedCard

                            required property var modelData
                            required property int index

                            objectName: "verifiedCard_" + index
                            Accessible.role: Accessible.Button
                            activeFocusOnTab: true
                            Accessible.name: search.communityName(modelData)
                            Accessible.onPressAction: screen._openCommunity(verifiedCard.modelData)
                            Layout.fillWidth: true
                            implicitHeight: 68
                            radius: 14
                            color: screen._cardColor

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 12

                                Avatar {
                                    discColor: Theme.withAlpha(screen.accent, 0.18)
                                    inkColor: screen.accent
                                    size: 44
                                    source: verifiedCard.modelData.avatar_url !== undefined
                                            && verifiedCard.modelData.avatar_url !== null
                                            ? SafeImages.safeImageProvider(
                                                  String(verifiedCard.modelData.avatar_url))
                                            : ""
                                    iconPath: Icons.groups
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2

                                    NameLine {
                                        Layout.fillWidth: true
                                        text: search.communityName(verifiedCard.modelData)
                                        verified: true
                                    }
                                    Label {
                                        text: Ui.counted(search.memberCount(verifiedCard.modelData),
                                                         "member", "members")
                                        font.pixelSize: Ui.inPane(12, screen.width)
                                        color: screen._dimText
                                    }
                                }
                                SearchGlyph {
                                    name: "arrow_forward"
                                    size: 16
                                    color: screen._dimText
                                }
                            }
                            TapHandler {
                                onTapped: screen._openCommunity(verifiedCard.modelData)
                            }
                        }
                    }
                }
            }

            // Communities results.
            Item {
                anchors.fill: parent
                visible: searchBar.text.length > 0 && search.searchSection === 0

                ColumnLayout {
                    anchors.centerIn: parent
                    visible: search.isSearching
                    spacing: 12
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        running: parent.visible
                    }
                    Label {
                        text: "Searching communities..."
                        color: screen._dimText
                        font.pixelSize: Ui.inPane(13, screen.width)
                    }
                }

                ListView {
                    objectName: "communityResults"
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    visible: !search.isSearching && search.communityResults.count > 0
                    spacing: 10
                    clip: true
                    model: search.communityResults

                    delegate: Rectangle {
                        id: communityCard
                        Accessible.role: Accessible.Button
                        activeFocusOnTab: true
                        Accessible.name: "View " + name
                        Accessible.onPressAction: screen._openCommunity(communityCard.row)

                        required property var row
                        required property string name
                        required property string avatarUrl
                        required property bool verified
                        required property bool isPublic
                        required property real memberCount

                        width: ListView.view.width
                        height: 72
                        radius: 14
                        color: screen._cardColor

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 14
                            spacing: 12

                            Avatar {
                                discColor: Theme.withAlpha(screen.accent, 0.18)
                                inkColor: screen.accent
                                size: 46
                                source: communityCard.avatarUrl
                                iconPath: Icons.groups
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4

                                NameLine {
                                    Layout.fillWidth: true
                                    text: communityCard.name
                                    verified: communityCard.verified
                                }
                                RowLayout {
                                    spacing: 4
                                    SearchGlyph {
                                        name: communityCard.isPublic ? "public" : "lock"
                                        size: 14
                                        color: screen._dimText
                                    }
                                    Label {
                                        text: communityCard.isPublic ? "Public" : "Private"
                                        font.pixelSize: Ui.inPane(12, screen.width)
                                        color: screen._dimText
                                    }
                                    SearchGlyph {
                                        Layout.leftMargin: 10
                                        name: "people"
                                        size: 14
                                        color: screen._dimText
                                    }
                                    Label {
                                        text: communityCard.memberCount
                                        font.pixelSize: Ui.inPane(12, screen.width)
                                        color: screen._dimText
                                    }
                                }
                            }
                            Label {
                                text: "View"
                                font.pixelSize: Ui.inPane(13, screen.width)
                                font.bold: true
                                color: screen.accent
                            }
                        }
                        TapHandler {
                            onTapped: screen._openCommunity(communityCard.row)
                        }
                    }
                }

                ColumnLayout {
                    anchors.centerIn: parent
                    visible: !search.isSearching && search.communityResults.count === 0
                    spacing: 10
                    SearchGlyph {
                        Layout.alignment: Qt.AlignHCenter
                        name: "search_off"
                        size: 40
                        color: screen._dimText
                    }
                    Label {
                        text: "No communities found."
                        color: screen._dimText
                        font.pixelSize: Ui.inPane(14, screen.width)
                    }
                }
            }

            // Accounts results.
            Item {
                anchors.fill: parent
                visible: searchBar.text.length > 0 && search.searchSection === 1

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: search.isSearching
                    running: visible
                }

                ListView {
                    objectName: "accountResults"
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    visible: !search.isSearching && search.accountResults.count > 0
                    clip: true
                    model: search.accountResults

                    delegate: Item {
                        id: accountRow
                        Accessible.role: Accessible.Button
                        activeFocusOnTab: true
                        Accessible.name: "View @" + username
                        Accessible.onPressAction: screen._openAccount(accountRow.row)

                        required property var row
                        required property int index
                        required property string username
                        required property string picture
                        required property bool verified
                        required property bool korvantisUser
                        required property string bio

                        width: ListView.view.width
                        height: 72

                        Divider {
                            anchors.top: parent.top
                            width: parent.width
                            visible: accountRow.index > 0
                        }

                        RowLayout {
                            anchors.fill: parent
                            spacing: 12

                            Avatar {
                                discColor: Theme.withAlpha(screen.accent, 0.18)
                                inkColor: screen.accent
                                size: 46
                                source: accountRow.picture
                                letter: accountRow.username.length > 0
                                        ? accountRow.username.charAt(0).toUpperCase() : "?"
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                NameLine {
                                    Layout.fillWidth: true
                                    text: accountRow.username
                                    verified: accountRow.verified
                                }
                                Label {
                                    visible: accountRow.korvantisUser
                                    text: "Korvantis user"
                                    font.pixelSize: Ui.inPane(12, screen.width)
                                    color: screen.accent
                                }
                                Label {
                                    Layout.fillWidth: true
                                    visible: accountRow.bio.length > 0
                                    text: accountRow.bio
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: Ui.inPane(12, screen.width)
                                    color: screen._dimText
                                }
                            }
                            Label {
                                text: "View"
                                font.pixelSize: Ui.inPane(13, screen.width)
                                font.bold: true
                                color: screen.accent
                            }
                        }
                        TapHandler {
                            onTapped: screen._openAccount(accountRow.row)
                        }
                    }
                }

                Label {
                    anchors.centerIn: parent
                    visible: !search.isSearching && search.accountResults.count === 0
                    text: "No accounts found."
                    color: screen._dimText
                    font.pixelSize: Ui.inPane(14, screen.width)
                }
            }
        }
    }
}
