import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import Korvantis

// Plays one game of the catalogue full screen in a web view: a loading screen until the page is
// nearly loaded, the fit-to-screen script after each load, a close button that dims after 3 s
// and an error screen with Retry and Go Back.
Page {
    id: page

    objectName: "gamePlayerPage"
    Accessible.name: page.game.title ?? "Game"

    // A game map of GamesCatalogSectionState (title, emoji, accentColor, isPortrait,
    // thumbnailUrl, playUrl, ...).
    required property var game

    readonly property color screenColor: Theme.gameScreen

    background: Rectangle {
        color: Theme.shade
    }

    GamePlayerPageState {
        id: player
        game: page.game
        onFitToScreenRequested: script => web.runJavaScript(script, () => player.fitToScreenFinished())
        onReloadRequested: web.reload()
        onLeaveRequested: page._leave()
    }

    function _leave() {
        if (page.StackView.view)
            Routes.back(page.StackView.view);
    }

    StackView.onRemoved: player.popAttempted()

    // Its own off-the-record profile: nothing of a game outlives the page.
    WebEngineProfile {
        id: gameProfile
        offTheRecord: true
        httpUserAgent: player.userAgent
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    WebEngineView {
        id: web

        objectName: "gameWebView"
        anchors.fill: parent
        profile: gameProfile
        backgroundColor: Theme.shade
        zoomFactor: 1.0
        settings.javascriptEnabled: true
        settings.javascriptCanOpenWindows: false
        settings.playbackRequiresUserGesture: false
        settings.fullScreenSupportEnabled: true
        settings.allowRunningInsecureContent: false
        settings.localStorageEnabled: true
        settings.webGLEnabled: true
        settings.accelerated2dCanvasEnabled: true

        onLoadingChanged: info => {
            switch (info.status) {
            case WebEngineView.LoadStartedStatus:
                player.loadStarted();
                break;
            case WebEngineView.LoadSucceededStatus:
            case WebEngineView.LoadStoppedStatus:
                player.loadStopped();
                break;
            case WebEngineView.LoadFailedStatus:
                player.errorReceived(true, info.errorString);
                break;
            }
        }
        onLoadProgressChanged: player.progressChanged(loadProgress)
        // The game fills the page already; its own full-screen request only needs granting.
        onFullScreenRequested: request => request.accept()
        // Multiple windows are not supported: a new-window request opens nothing.
        onNewWindowRequested: request => {}
    }

    // The first request once the profile carries the game's user agent.
    Component.onCompleted: web.url = page.game.playUrl

    Rectangle {
        objectName: "closeButton"
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: "Close the game"
        Accessible.onPressAction: player.closeTapped()
        x: Ui.w(16)
        y: Ui.h(16) // the desktop window has no safe-area inset
        width: Ui.r(40)
        height: width
        radius: width / 2
        color: Theme.scrimMedium
        visible: !player.isLoading && !player.hasError
        opacity: player.btnFaded ? 0.35 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }

        MediaIcon {
            anchors.centerIn: parent
            name: "close"
            color: Theme.inkOnDark
            size: parent.width * 0.55
        }
        TapHandler {
            onTapped: player.closeTapped()
        }
    }

    Rectangle {
        objectName: "loadingScreen"
        anchors.fill: parent
        color: page.screenColor
        visible: player.isLoading

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width * 0.7, Ui.w(280))
            spacing: Ui.h(14)

            SafeGameImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Ui.r(110)
                Layout.preferredHeight: Ui.r(110)
                url: page.game.thumbnailUrl ?? ""
                emoji: page.game.emoji ?? ""
                accentColor: page.game.accentColor ?? Theme.brandIndigo
                borderRadius: Ui.r(24)
                fit: "cover"
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.game.title ?? ""
                color: Theme.inkOnDark
                elide: Text.ElideRight
                font.pixelSize: Ui.sp(20)
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: player.loadingText
                color: Theme.onDarkTextMuted
                font.pixelSize: Ui.sp(13)
            }
            ProgressBar {
                id: progressBar
                Layout.fillWidth: true
                from: 0
                to: 1
                value: player.progress
                indeterminate: player.progress <= 0
                contentItem: Item {
                    implicitHeight: 4

                    Rectangle {
                        width: progressBar.indeterminate ? parent.width * 0.3 : progressBar.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: page.game.accentColor ?? Theme.brandIndigo

                        SequentialAnimation on x {
                            running: progressBar.indeterminate && progressBar.visible && progressBar.Window.visibility !== Window.Hidden && progressBar.Window.visibility !== Window.Minimized
                            loops: Animation.Infinite
                            NumberAnimation { from: 0; to: progressBar.width * 0.7; duration: 700 }
                            NumberAnimation { from: progressBar.width * 0.7; to: 0; duration: 700 }
                        }
                    }
                }
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: Theme.onDarkHover
                }
            }
        }
    }

    Rectangle {
        objectName: "errorScreen"
        anchors.fill: parent
        color: page.screenColor
        visible: player.hasError

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width * 0.85, Ui.w(320))
            spacing: Ui.h(12)

            // A crossed-out game controller.
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Ui.r(64)
                implicitHeight: Ui.r(64)
                MediaIcon {
                    anchors.fill: parent
                    name: "gamepad"
                    color: Theme.danger
                    size: parent.width
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width * 1.1
                    height: Math.max(2, parent.width * 0.07)
                    radius: height / 2
                    rotation: 45
                    color: Theme.danger
                }
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Failed to load " + (page.game.title ?? "")
                color: Theme.inkOnDark
                wrapMode: Text.Wrap
                font.pixelSize: Ui.sp(18)
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Check your internet connection and try again."
                color: Theme.onDarkTextMuted
                wrapMode: Text.Wrap
                font.pixelSize: Ui.sp(13)
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Ui.h(8)
                spacing: Ui.w(12)

                FilledButton {
                    objectName: "retryButton"
                    text: "Retry"
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    padding: 6
                    leftPadding: 8
                    rightPadding: 8
                    radius: Ui.r(12)
                    fill: page.game.accentColor ?? Theme.brandIndigo
                    onClicked: player.retry()
                    contentItem: Row {
                        spacing: Ui.w(6)
                        MediaIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "refresh"
                            color: Theme.inkOnDark
                            size: Ui.sp(18)
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Retry"
                            color: Theme.inkOnDark
                            font.bold: true
                        }
                    }
                }
                FilledButton {
                    objectName: "goBackButton"
                    text: "Go Back"
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    padding: 6
                    leftPadding: 8
                    rightPadding: 8
                    radius: Ui.r(12)
                    fill: "transparent"
                    outline: Theme.onDarkTextFaint
                    ink: Theme.inkOnDark
                    fontWeight: Font.Normal
                    fontSize: 16
                    onClicked: player.goBack()
                }
            }
        }
    }
}
