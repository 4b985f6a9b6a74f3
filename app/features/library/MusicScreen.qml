import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The song picker: a trending carousel that advances by itself, search, genre chips and a list
// of songs with preview playback. Select closes the page with the song's map of five texts
// (id, title, artist, cover, preview_url); the back arrow closes it with null.
Page {
    id: screen

    objectName: "musicScreen"
    Accessible.name: "Music"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The route result: the chosen song, or null when the user went back.
    signal closed(var result)

    readonly property color accent: Theme.brandIndigo
    readonly property color mainText: Theme.text
    readonly property color secondaryText: Theme.withAlpha(Theme.text, 0.6)
    readonly property color cardColor: Theme.libraryCard
    readonly property color dividerColor: Theme.withAlpha(Theme.text, 0.1)

    background: Rectangle {
        color: Theme.screenBackground
    }

    MusicScreenState {
        id: music
        services: screen.services
        onSnackBarRequested: (message, durationMs) => snackBar.show(message, "", "", durationMs)
    }

    Component.onCompleted: music.start()

    function _close(result) {
        screen.closed(result);
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
    }

    header: ToolBar {
        background: Item {}

        RowLayout {
            anchors.fill: parent

            IconButton {
                Accessible.name: "Back"
                padding: 6
                hoverTint: screen.mainText
                objectName: "backButton"
                contentItem: MediaIcon {
                    name: "back"
                    color: screen.mainText
                }
                onClicked: screen._close(null)
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Trending Music"
                color: screen.mainText
                font.pixelSize: Ui.sp(18)
                font.bold: true
            }
            IconButton {
                Accessible.name: ToolTip.text
                padding: 6
                hoverTint: screen.mainText
                ToolTip.visible: hovered
                ToolTip.text: "Add"
                contentItem: MediaIcon {
                    name: "add"
                    color: screen.mainText
                }
            }
        }
    }

    component SongCover: Rectangle {
        property string source
        radius: Ui.r(8)
        color: Theme.libraryArtworkPlaceholder
        clip: true

        Image {
            anchors.fill: parent
            source: parent.source
            visible: parent.source.length > 0
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        MediaIcon {
            anchors.centerIn: parent
            visible: parent.source.length === 0
            name: "music_note"
            color: Theme.inkOnDark
            size: parent.width * 0.5
        }
    }

    // The whole body scrolls as one list: the carousel and the search live in its header.
    ListView {
        id: songList

        objectName: "songList"
        anchors.fill: parent
        model: music.songs.results
        // No current row: a list that makes one gives it the focus, taking it from the search
        // field in the header each time the results change.
        currentIndex: -1
        boundsBehavior: Flickable.DragAndOvershootBounds

        header: ColumnLayout {
            width: songList.width
            spacing: Ui.h(12)

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(170)

                BusyIndicator {
                    anchors.centerIn: parent
                    width: Ui.r(32)
                    height: width
                    visible: music.trending.count === 0
                    running: visible
                }

                ListView {
                    id: carousel

                    objectName: "trendingCarousel"
                    anchors.fill: parent
                    visible: count > 0
                    orientation: ListView.Horizontal
                    model: music.trending
                    clip: true
                    snapMode: ListView.SnapOneItem
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    preferredHighlightBegin: width * 0.075
                    preferredHighlightEnd: width * 0.925
                    highlightMoveDuration: 500
                    onCurrentIndexChanged: music.currentPage = currentIndex
                    interactive: true

                    Connections {
                        target: music
                        function onCurrentPageChanged() {
                            carousel.currentIndex = music.currentPage;
                        }
                    }

                    delegate: Item {
                        id: card

                        required property string title
                        required property string artist
                        required property string cover
                        required property int index
                        property real cardMargin: index === music.currentPage ? Ui.w(4) : Ui.w(14)

                        width: carousel.width * 0.85
                        height: carousel.height
                        Behavior on cardMargin {
                            NumberAnimation { duration: 400; easing.type: Easing.InOutQuad }
                        }

                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: card.cardMargin
                            radius: Ui.r(18)
                            color: screen.cardColor

                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: Ui.w(12)
                                spacing: Ui.w(12)

                                SongCover {
                                    Layout.fillHeight: true
                                    Layout.preferredWidth: height
                                    source: card.cover
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: Ui.h(6)
                                    Label {
                                        Layout.fillWidth: true
                                        text: card.title
                                        elide: Text.ElideRight
                                        color: screen.mainText
                                        font.pixelSize: Ui.sp(16)
                                        font.bold: true
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: card.artist
                                        elide: Text.ElideRight
                                        color: screen.secondaryText
                                        font.pixelSize: Ui.sp(13)
                                    }
                                    Row {
                                        spacing: Ui.w(12)
                                        MediaIcon {
                                            name: "play_arrow"
                                            color: screen.accent
                                            size: Ui.sp(24)
                                        }
                                        MediaIcon {
                                            name: "favorite_border"
                                            color: screen.secondaryText
                                            size: Ui.sp(22)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            PageDots {
                Layout.alignment: Qt.AlignHCenter
                spacing: Ui.w(5)
                count: music.trending.count
                currentIndex: music.currentPage
                color: screen.dividerColor
                currentColor: screen.accent
            }

            AnimatedGradientOutline {
                Layout.fillWidth: true
                Layout.leftMargin: Ui.w(16)
                Layout.rightMargin: Ui.w(16)
                Layout.preferredHeight: Ui.h(52)
                radius: 16
                strokeWidth: 1.1

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Ui.w(12)
                    anchors.rightMargin: Ui.w(4)
                    spacing: Ui.w(4)

                    MediaIcon {
                        name: "search"
                        color: screen.secondaryText
                        size: Ui.sp(20)
                    }
                    TextField {
                        objectName: "musicSearchField"
                        Layout.fillWidth: true
                        placeholderText: "Search music..."
                        Accessible.name: "Search music"
                        placeholderTextColor: screen.secondaryText
                        color: screen.mainText
                        background: null
                        font.pixelSize: Ui.sp(14)
                        onTextChanged: music.setQuery(text)
                    }
                    IconButton {
                        Accessible.name: ToolTip.text
                        padding: 6
                        // Clear at rest, a tint of the icon colour when hovered or pressed.
                        fill: Theme.withAlpha(screen.secondaryText, screen.secondaryText.a * (down ? 0.16 : hovered ? 0.08 : 0))
                        ToolTip.visible: hovered
                        ToolTip.text: "Voice Search"
                        contentItem: MediaIcon {
                            name: "mic"
                            color: screen.secondaryText
                            size: Ui.sp(20)
                        }
                    }
                    IconButton {
                        Accessible.name: ToolTip.text
                        padding: 6
                        // Clear at rest, a tint of the icon colour when hovered or pressed.
                        fill: Theme.withAlpha(screen.secondaryText, screen.secondaryText.a * (down ? 0.16 : hovered ? 0.08 : 0))
                        ToolTip.visible: hovered
                        ToolTip.text: "Hum to Search"
                        contentItem: MediaIcon {
                            name: "music_note"
                            color: screen.secondaryText
                            size: Ui.sp(20)
                        }
                    }
                }
            }

            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(36)
                Layout.leftMargin: Ui.w(16)
                orientation: ListView.Horizontal
                spacing: Ui.w(8)
                clip: true
                model: music.genres
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    readonly property bool chosen: modelData === music.selectedGenre

                    height: ListView.view.height
                    width: chipLabel.implicitWidth + Ui.w(24)
                    radius: height / 2
                    Accessible.role: Accessible.RadioButton
                    activeFocusOnTab: true
                    Accessible.name: modelData
                    Accessible.checkable: true
                    Accessible.checked: chosen
                    Accessible.onPressAction: music.selectedGenre = chip.modelData
                    color: chosen ? screen.accent : screen.cardColor
                    Behavior on color { ColorAnimation { duration: 200 } }

                    Label {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: chip.chosen ? Theme.inkOnDark : screen.mainText
                        font.pixelSize: Ui.sp(13)
                    }
                    TapHandler {
                        onTapped: music.selectedGenre = chip.modelData
                    }
                }
            }

            Label {
                Layout.leftMargin: Ui.w(16)
                Layout.bottomMargin: Ui.h(4)
                text: "All Trending"
                color: screen.mainText
                font.pixelSize: Ui.sp(18)
                font.bold: true
            }
        }

        delegate: Item {
            id: row

            required property string title
            required property string artist
            required property string cover
            required property bool playing
            required property int index

            width: songList.width
            height: Ui.h(68)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Ui.w(16)
                anchors.rightMargin: Ui.w(8)
                spacing: Ui.w(12)

                SongCover {
                    Layout.preferredWidth: Ui.r(48)
                    Layout.preferredHeight: Ui.r(48)
                    source: row.cover
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(2)
                    Label {
                        Layout.fillWidth: true
                        text: row.title
                        elide: Text.ElideRight
                        color: screen.mainText
                        font.pixelSize: Ui.sp(15)
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.artist
                        elide: Text.ElideRight
                        color: screen.secondaryText
                        font.pixelSize: Ui.sp(13)
                    }
                }
                IconButton {
                    Accessible.name: (row.playing ? "Pause " : "Play ") + row.title
                    padding: 6
                    hoverTint: screen.accent
                    objectName: "playButton"
                    contentItem: MediaIcon {
                        name: row.playing ? "pause" : "play_arrow"
                        color: screen.accent
                        size: Ui.sp(26)
                    }
                    onClicked: music.play(row.index)
                }
                IconButton {
                    Accessible.name: "Select " + row.title
                    padding: 6
                    hoverTint: screen.mainText
                    objectName: "selectButton"
                    ToolTip.visible: hovered
                    ToolTip.text: "Select"
                    contentItem: MediaIcon {
                        name: "check"
                        color: screen.mainText
                        size: Ui.sp(22)
                    }
                    onClicked: screen._close(music.select(row.index))
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: Ui.w(16)
                height: 1
                color: screen.dividerColor
                visible: row.index < songList.count - 1
            }
        }
    }

    // "No preview available" and the like, for the given time.
    SnackBar {
        id: snackBar
        objectName: "snackBar"
    }
}
