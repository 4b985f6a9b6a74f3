import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The games tab of the communities page: featured carousel, search, category chips and the
// list of matching games. It is a plain box of the page's scrolling list and does not scroll
// by itself. Choosing a game opens it in the game player over this window.
Item {
    id: section

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // Space the page needs below the content; the section adds 24 of its own.
    property real bottomPadding: 0

    // Before the player page opens (the page may log or track it).
    signal playRequested(var game)

    readonly property color accentBlue: Theme.brandIndigo
    readonly property color mainText: Theme.libraryText
    readonly property color secondaryText: Theme.libraryTextSecondary
    readonly property color borderColor: Theme.libraryBorder
    readonly property color cardColor: Theme.libraryCard

    implicitHeight: content.implicitHeight + bottomPadding + 24

    // Sized against its own width: in a wide window it sits in the left pane.

    GamesCatalogSectionState {
        id: catalog
        services: section.services
        onScreen: carousel.visible && carousel.Window.visibility !== Window.Hidden
                  && carousel.Window.visibility !== Window.Minimized
    }

    function _play(game) {
        section.playRequested(game);
        catalog.play(game, section.Window.window);
    }

    component Badge: Rectangle {
        property alias text: label.text
        property color tint: section.accentBlue
        property color textColor: tint

        implicitWidth: label.implicitWidth + Ui.inPane(12, section.width)
        implicitHeight: label.implicitHeight + Ui.inPane(4, section.width)
        radius: height / 2
        color: Theme.withAlpha(tint, 0.15)
        border.width: 1
        border.color: Theme.withAlpha(tint, 0.5)

        ReadingText {
            id: label
            anchors.centerIn: parent
            color: parent.textColor
            font.pixelSize: Ui.inPane(10, section.width)
            font.bold: true
        }
    }

    component RatingLabel: Row {
        property real rating
        spacing: Ui.inPane(3, section.width)

        MediaIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            color: Theme.gameStar
            size: Ui.inPane(14, section.width)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: String(parent.rating)
            color: section.mainText
            font.pixelSize: Ui.inPane(12, section.width)
            font.bold: true
        }
    }

    // One row of the list: thumbnail, title with category, description, rating and a PLAY pill.
    component GameListTile: Rectangle {
        id: tile

        required property var game
        property color cardColor: section.cardColor
        property color borderColor: section.borderColor
        signal tapped()

        implicitHeight: 100
        radius: Ui.inPane(16, section.width)
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: "Play " + tile.game.title
        Accessible.onPressAction: tile.tapped()
        color: cardColor
        border.width: 1
        border.color: borderColor

        TapHandler {
            onTapped: tile.tapped()
        }

        RowLayout {
            anchors.fill: parent
            anchors.margins: Ui.inPane(10, section.width)
            spacing: Ui.inPane(12, section.width)

            SafeGameImage {
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                url: tile.game.thumbnailUrl
                emoji: tile.game.emoji
                accentColor: tile.game.accentColor
                borderRadius: Ui.inPane(12, section.width)
                fit: "cover"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Ui.inPane(4, section.width)

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.inPane(6, section.width)
                    Text {
                        Layout.fillWidth: true
                        text: tile.game.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: section.mainText
                        font.pixelSize: Ui.inPane(15, section.width)
                        font.bold: true
                    }
                    Badge {
                        text: tile.game.category
                        tint: tile.game.accentColor
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: tile.game.description
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: section.secondaryText
                    font.pixelSize: Ui.inPane(12, section.width)
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.inPane(6, section.width)
                    RatingLabel {
                        rating: tile.game.rating
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "•  " + tile.game.plays
                        elide: Text.ElideRight
                        color: section.secondaryText
                        font.pixelSize: Ui.inPane(12, section.width)
                    }
                    Rectangle {
                        implicitWidth: pillRow.implicitWidth + Ui.inPane(16, section.width)
                        implicitHeight: pillRow.implicitHeight + Ui.inPane(8, section.width)
                        radius: height / 2
                        color: tile.game.accentColor

                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: Ui.inPane(3, section.width)
                            MediaIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "play_arrow"
                                color: Theme.inkOnDark
                                size: Ui.inPane(14, section.width)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "PLAY"
                                color: Theme.inkOnDark
                                font.pixelSize: Ui.inPane(11, section.width)
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: content

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Ui.inPane(16, section.width)
        anchors.rightMargin: Ui.inPane(16, section.width)
        spacing: Ui.inPane(14, section.width)

        // Featured carousel, hidden while a search runs.
        ListView {
            id: carousel

            objectName: "featuredCarousel"
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            visible: catalog.query.length === 0 && count > 0
            orientation: ListView.Horizontal
            model: catalog.featured
            clip: true
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: width * 0.075
            preferredHighlightEnd: width * 0.925
            highlightMoveDuration: 500
            currentIndex: 0
            onCurrentIndexChanged: catalog.currentPage = currentIndex

            Connections {
                target: catalog
                function onCurrentPageChanged() {
                    carousel.currentIndex = catalog.currentPage;
                }
            }

            delegate: Item {
                id: page

                required property var modelData
                required property int index
                readonly property bool current: index === catalog.currentPage
                property real cardMargin: current ? Ui.inPane(4, section.width) : Ui.inPane(12, section.width)

                width: carousel.width * 0.85
                height: carousel.height

                Behavior on cardMargin {
                    NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: page.cardMargin
                    radius: Ui.inPane(20, section.width)
                    color: section.cardColor
                    border.width: 1
                    border.color: section.borderColor
                    Accessible.role: Accessible.Button
                    activeFocusOnTab: true
                    Accessible.name: "Play " + page.modelData.title
                    Accessible.onPressAction: section._play(page.modelData)

                    TapHandler {
                        onTapped: section._play(page.modelData)
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: Ui.inPane(12, section.width)
                        spacing: Ui.inPane(12, section.width)

                        SafeGameImage {
                            Layout.fillHeight: true
                            Layout.preferredWidth: height
                            url: page.modelData.thumbnailUrl
                            emoji: page.modelData.emoji
                            accentColor: page.modelData.accentColor
                            borderRadius: Ui.inPane(14, section.width)
                            fit: "cover"
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            spacing: Ui.inPane(6, section.width)

                            RowLayout {
                                Layout.fillWidth: true
                                Badge {
                                    text: page.modelData.category.toUpperCase()
                                    tint: page.modelData.accentColor
                                }
                                Item { Layout.fillWidth: true }
                                RatingLabel {
                                    rating: page.modelData.rating
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: page.modelData.title
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: section.mainText
                                font.pixelSize: Ui.inPane(17, section.width)
                                font.bold: true
                            }
                            Text {
                                Layout.fillWidth: true
                                text: page.modelData.description
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: section.secondaryText
                                font.pixelSize: Ui.inPane(12, section.width)
                            }
                            Item { Layout.fillHeight: true }
                            RowLayout {
                                Layout.fillWidth: true
                                MediaIcon {
                                    name: "play_arrow"
                                    color: page.modelData.accentColor
                                    size: Ui.inPane(18, section.width)
                                }
                                Text {
                                    text: "PLAY"
                                    color: page.modelData.accentColor
                                    font.pixelSize: Ui.inPane(13, section.width)
                                    font.bold: true
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    text: page.modelData.plays
                                    color: section.secondaryText
                                    font.pixelSize: Ui.inPane(11, section.width)
                                }
                            }
                        }
                    }
                }
            }
        }

        PageDots {
            Layout.alignment: Qt.AlignHCenter
            visible: carousel.visible
            spacing: Ui.inPane(6, section.width)
            count: catalog.featured.length
            currentIndex: catalog.currentPage
            color: section.borderColor
            currentColor: section.accentBlue
        }

        AnimatedGradientOutline {
            Layout.fillWidth: true
            Layout.preferredHeight: Ui.inPane(52, section.width)
            radius: 16
            strokeWidth: 1.1

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Ui.inPane(12, section.width)
                anchors.rightMargin: Ui.inPane(4, section.width)
                spacing: Ui.inPane(8, section.width)

                MediaIcon {
                    name: "search"
                    color: section.secondaryText
                    size: Ui.inPane(20, section.width)
                }
                TextField {
                    id: searchField
                    objectName: "gamesSearchField"
                    Layout.fillWidth: true
                    placeholderText: "Search games..."
                    Accessible.name: "Search games"
                    placeholderTextColor: section.secondaryText
                    color: section.mainText
                    background: null
                    font.pixelSize: Ui.inPane(14, section.width)
                    onTextChanged: catalog.setQuery(text)
                }
                IconButton {
                    objectName: "gamesSearchEndButton"
                    Accessible.name: catalog.query.length > 0 ? "Clear search" : "Games Catalog"
                    padding: 6
                    // Clear at rest, a tint of the text colour when hovered or pressed.
                    fill: Theme.withAlpha(section.secondaryText,
                                          section.secondaryText.a * (down ? 0.16 : hovered ? 0.08 : 0))
                    ToolTip.visible: catalog.query.length === 0 && hovered
                    ToolTip.text: "Games Catalog"
                    contentItem: MediaIcon {
                        name: catalog.query.length > 0 ? "close" : "gamepad"
                        color: section.secondaryText
                        size: Ui.inPane(20, section.width)
                    }
                    onClicked: {
                        if (catalog.query.length > 0)
                            searchField.clear();
                    }
                }
            }
        }

        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: Ui.inPane(36, section.width)
            orientation: ListView.Horizontal
            spacing: Ui.inPane(8, section.width)
            clip: true
            model: catalog.categories
            delegate: Rectangle {
                id: chip
                required property string modelData
                readonly property bool chosen: modelData === catalog.selectedCategory

                height: ListView.view.height
                width: chipLabel.implicitWidth + Ui.inPane(24, section.width)
                radius: height / 2
                Accessible.role: Accessible.RadioButton
                activeFocusOnTab: true
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: chosen
                Accessible.onPressAction: catalog.selectedCategory = chip.modelData
                color: chosen ? (Theme.isDark ? section.accentBlue : Theme.gameScreen) : section.cardColor
                border.width: chosen ? 0 : 1
                border.color: section.borderColor

                Text {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: chip.modelData
                    color: chip.chosen ? Theme.inkOnDark : section.secondaryText
                    font.pixelSize: Ui.inPane(13, section.width)
                    font.bold: chip.chosen
                }
                TapHandler {
                    onTapped: catalog.selectedCategory = chip.modelData
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.inPane(8, section.width)
            ReadingText {
                text: "Games Catalog"
                color: section.mainText
                font.pixelSize: Ui.inPane(18, section.width)
                font.bold: true
            }
            Badge {
                objectName: "gamesCountBadge"
                text: catalog.filtered.length + " GAMES"
                tint: section.accentBlue
            }
            Item { Layout.fillWidth: true }
        }

        Repeater {
            model: catalog.filtered
            GameListTile {
                required property var modelData
                Layout.fillWidth: true
                game: modelData
                onTapped: section._play(modelData)
            }
        }

        Column {
            Layout.fillWidth: true
            Layout.topMargin: Ui.inPane(24, section.width)
            visible: catalog.filtered.length === 0
            spacing: Ui.inPane(8, section.width)

            MediaIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "gamepad"
                color: section.secondaryText
                size: Ui.inPane(48, section.width)
            }
            ReadingText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No games found"
                color: section.secondaryText
                font.pixelSize: Ui.inPane(14, section.width)
            }
        }
    }
}
