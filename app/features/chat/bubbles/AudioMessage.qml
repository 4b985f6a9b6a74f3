import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The card of one audio attachment: play button, title, seek bar with elapsed and total time,
// and a download button that saves the file to the downloads folder.
Rectangle {
    id: card

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The message row; read for the URL, duration, name and ownership fallbacks.
    property var message: ({})
    // Null when not given (the row decides).
    property var isMine: null
    property string messageText
    property string title
    property string audioUrl

    // The card's state (tests read it).
    readonly property AudioMessageState audioState: audio

    implicitWidth: 265
    implicitHeight: content.implicitHeight + 20
    radius: 16
    color: Theme.isDark ? (audio.mine ? Theme.audioCardMineDark : Theme.audioCardTheirsDark) : Theme.audioCardLight
    border.width: 1
    border.color: Theme.isDark ? (audio.mine ? Theme.audioCardMineBorder : Theme.onDarkHover)
                               : Theme.audioCardBorderLight

    readonly property color _text: Theme.audioText

    AudioMessageState {
        id: audio
        services: card.services
        message: card.message
        isMine: card.isMine
        messageText: card.messageText
        title: card.title
        audioUrl: card.audioUrl
        onSnackRequested: (text, actionLabel, actionPath, durationMs) =>
                          snackBar.show(text, actionLabel, actionPath, durationMs)
        onUnsafeFileWarningRequested: path => unsafeDialog.warn(path)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        AbstractButton {
            id: playButton
            objectName: "audioPlayButton"
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Accessible.name: audio.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: audio.togglePlay()
            background: Rectangle {
                radius: 22
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.audioGradientStart }
                    GradientStop { position: 1; color: Theme.royalBlue }
                }
            }
            contentItem: Item {
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    visible: audio.loading
                    running: visible
                    palette.dark: Theme.inkOnDark
                }
                ContentIcon {
                    anchors.centerIn: parent
                    visible: !audio.loading
                    name: audio.playing ? "pause" : "play"
                    size: 24
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "audioTitle"
                Layout.fillWidth: true
                text: audio.fileName
                color: card._text
                font.bold: true
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Slider {
                id: seekBar
                objectName: "audioSeekBar"
                Layout.fillWidth: true
                from: 0
                to: audio.totalSeconds
                stepSize: 1
                value: audio.positionSeconds
                Accessible.name: qsTr("Seek")
                onMoved: audio.seek(Math.floor(value))
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "audioPosition"
                    text: audio.positionText
                    color: card._text
                    opacity: 0.7
                    font.pixelSize: 11
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "audioTotal"
                    text: audio.totalText
                    color: card._text
                    opacity: 0.7
                    font.pixelSize: 11
                }
            }
        }

        AbstractButton {
            objectName: "audioDownloadButton"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            enabled: !audio.downloading
            Accessible.name: audio.downloading ? qsTr("Downloading") : qsTr("Download")
            onClicked: audio.download()
            contentItem: Item {
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: audio.downloading
                    running: visible
                }
                ContentIcon {
                    anchors.centerIn: parent
                    visible: !audio.downloading
                    name: "download"
                    color: card._text
                    size: 22
                }
            }
        }
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        dismissible: true
        onActionTriggered: path => audio.openSaved(path)
    }

    UnsafeFileDialog {
        id: unsafeDialog
        onShowInFolderRequested: path => audio.showInFolder(path)
    }
}
