import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The body of the "Add to message" sheet: memes, GIFs, stickers and music to send. It sends
// nothing itself: a choice is emitted to the caller (only for the kinds the caller handles,
// GIFs always), then closeRequested. The sheet opens on Memes; LibrarySheetExt shows it.
Item {
    id: sheet

    objectName: "librarySheet"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property GiphyFeed giphy: null
    property bool handlesMeme: false
    property bool handlesSticker: false
    property bool handlesMusic: false

    signal gifSelected(string url)
    signal memeSelected(string path)
    signal stickerSelected(string url)
    signal musicSelected(string title, string previewUrl, string artist)
    // A choice, the close button: the sheet's holder closes it.
    signal closeRequested()

    readonly property color textColor: Theme.librarySheetText
    readonly property color mutedColor: Theme.librarySheetMuted
    readonly property color borderColor: Theme.librarySheetBorder
    readonly property color backgroundColor: Theme.mediaSheet

    implicitHeight: Ui.windowHeight * 0.68

    LibrarySheetState {
        id: library

        giphy: sheet.giphy
        handlesMeme: sheet.handlesMeme
        handlesSticker: sheet.handlesSticker
        handlesMusic: sheet.handlesMusic
        onGifSelected: url => sheet.gifSelected(url)
        onMemeSelected: path => sheet.memeSelected(path)
        onStickerSelected: url => sheet.stickerSelected(url)
        onMusicSelected: (title, previewUrl, artist) => sheet.musicSelected(title, previewUrl, artist)
        onCloseRequested: sheet.closeRequested()
    }

    // Rounded at the top only: the lower corners are squared off by a plain strip.
    Rectangle {
        anchors.fill: parent
        radius: Ui.r(24)
        color: sheet.backgroundColor
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Ui.r(24)
        color: sheet.backgroundColor
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        anchors.topMargin: Ui.h(10)
        anchors.bottomMargin: Ui.h(12)
        spacing: Ui.h(12)

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Ui.r(40)
            Layout.preferredHeight: 4
            radius: 2
            color: Theme.withAlpha(sheet.mutedColor, 0.5)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.r(10)

            LibraryIcon {
                name: "mosaic"
                color: Theme.libraryMusicAccent
                size: Ui.r(22)
            }
            Label {
                Layout.fillWidth: true
                text: "Add to message"
                color: sheet.textColor
                font.pixelSize: Ui.r(18)
                font.bold: true
            }
            IconButton {
                objectName: "closeButton"
                Accessible.name: "Close"
                size: Ui.r(40)
                padding: 6
                fill: Theme.withAlpha(sheet.mutedColor, down ? 0.24 : hovered ? 0.12 : 0)
                contentItem: MediaIcon {
                    name: "close"
                    color: sheet.mutedColor
                    size: Ui.r(22)
                }
                onClicked: sheet.closeRequested()
            }
        }

        LibraryTabBar {
            Layout.fillWidth: true
            labels: library.tabLabels
            currentIndex: library.tab
            textColor: sheet.textColor
            mutedColor: sheet.mutedColor
            onTabTapped: index => library.selectTab(index)
        }

        // A new panel for every selection; leaving a tab releases its panel and its player.
        Loader {
            objectName: "tabPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: [memePanel, mediaGrid, mediaGrid, musicPanel][library.tab]
        }
    }

    Component {
        id: memePanel
        MemePanel {
            textColor: sheet.textColor
            mutedColor: sheet.mutedColor
            borderColor: sheet.borderColor
            onSelected: path => library.sendMeme(path)
        }
    }
    Component {
        id: mediaGrid
        MediaGrid {
            items: library.gifs.results
            loading: library.gifs.loading
            mutedColor: sheet.mutedColor
            backgroundColor: sheet.backgroundColor
            onPick: url => library.pickMedia(url)
        }
    }
    Component {
        id: musicPanel
        MusicPanel {
            services: sheet.services
            textColor: sheet.textColor
            mutedColor: sheet.mutedColor
            borderColor: sheet.borderColor
            onSelected: (title, previewUrl, artist) => library.sendMusic(title, previewUrl, artist)
        }
    }
}
