import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The sign-in screen: the saved accounts of this installation, and the ways to bind another
// one (authorisation in the mobile app, username confirmation, e-mail code). Below 768 px a
// bottom sheet over the animated header; from 768 px on the branding panel, a draggable divider
// and the same sheet beside it.
Page {
    id: screen

    objectName: "launcherLoginScreen"
    Accessible.name: "Sign in"

    property ServicesContextHolder services

    property bool underMaintenance: false
    property string maintenanceTitle: "Under Maintenance"
    property string maintenanceMessage: "We are performing scheduled maintenance to improve your experience. The app will be back shortly — thank you for your patience."
    // Expected-back text, or null/empty for none.
    property var maintenanceEta: null

    // Exposed for tests.
    readonly property alias loginState: loginState

    readonly property bool wide: width >= LayoutMetrics.wideMinWidth
    readonly property real _panelWidth: wide ? width * loginState.brandingPanelRatio : 0
    readonly property real _dividerWidth: wide ? 4 : 0
    readonly property color _accent: Theme.accent

    LauncherLoginScreenState {
        id: loginState
        services: screen.services
        onPrivacyPolicyRequested: screen._showPrivacyPolicy()
        onKorvantisRequired: korvantisRequired.open()
        onOtpSent: email => screen._openOtpScreen(email)
        onSnackBarRequested: (message, durationMs) => snackBar.show(message, "", "", durationMs)
        onUsernameLoginFinished: {
            if (loginContent.item && loginContent.item.finishUsernameSubmit)
                loginContent.item.finishUsernameSubmit();
        }
    }

    background: Rectangle {
        color: Theme.signinPage
    }

    Component.onCompleted: {
        if (underMaintenance)
            Qt.callLater(screen._showMaintenanceOverlay);
        else
            loginState.checkInitialAccounts();
    }

    function _showPrivacyPolicy() {
        privacySheet.open();
    }

    function _showMaintenanceOverlay() {
        maintenanceOverlay.open();
    }

    // The home shell slides in from the right over 600 ms. Its theme toggle goes straight to
    // the notifier: a closure of this screen would die with it.
    function _navigateToHome(profileId) {
        const shell = Routes.replace(screen.StackView.view, screen, Qt.resolvedUrl("../home/HomeShell.qml"),
                                     { services: screen.services, profileId: profileId }, Routes.fromRight, 600,
                                     Easing.InOutCubic);
        if (shell)
            shell.toggleTheme.connect(ThemeNotifier.toggle);
    }

    function _openOtpScreen(email) {
        Routes.push(screen.StackView.view, Qt.resolvedUrl("OtpVerificationScreenDesktop.qml"),
                    { services: screen.services, email: email });
    }

    // --- Wide layout: branding panel and divider --------------------------------------------

    DesktopBrandingPanel {
        objectName: "brandingPanel"
        visible: screen.wide
        x: 0
        width: screen._panelWidth
        height: screen.height
    }

    Rectangle {
        id: divider
        objectName: "brandingDivider"
        visible: screen.wide
        x: screen._panelWidth
        width: screen._dividerWidth
        height: screen.height
        color: Theme.hairline

        MouseArea {
            anchors.fill: parent
            anchors.leftMargin: -4
            anchors.rightMargin: -4
            cursorShape: Qt.SizeHorCursor
            Accessible.role: Accessible.Grip
            Accessible.name: "Resize the panel"
            property real _lastX
            onPressed: mouse => _lastX = mapToItem(screen, mouse.x, 0).x
            onPositionChanged: mouse => {
                const sceneX = mapToItem(screen, mouse.x, 0).x;
                loginState.dragDivider(sceneX - _lastX, screen.width);
                _lastX = sceneX;
            }
        }
    }

    // --- The sign-in pane: the whole window when narrow, the rest beside the panel when wide --

    Item {
        id: pane
        objectName: "loginPane"
        x: screen._panelWidth + screen._dividerWidth
        width: screen.width - x
        height: screen.height
        clip: true

        // The animated header behind the sheet, scaled to cover its box and cropped.
        Item {
            objectName: "loginHeader"
            width: parent.width
            height: screen.height * 0.35
            clip: true

            LoopingAnimation {
                objectName: "loginAnimation"
                // The player paints at the file's own size (390 x 300): scale it to cover.
                anchors.centerIn: parent
                width: 390
                height: 300
                scale: Math.max(parent.width / width, parent.height / height)
                source: "qrc:/korvantis/assets/animations/login.json"
                // The first screen everyone sees: one pass, then it rests. Plays only while it can
                // be seen and the program is in use: hidden, minimised or left alone, it stays still.
                cycles: 1
                shown: visible && Window.visibility !== Window.Hidden
                       && Window.visibility !== Window.Minimized && !UserActivity.resting
            }
        }

        ThemeToggleButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 16
            anchors.rightMargin: 16
            onToggle: ThemeNotifier.toggle()
        }

        Rectangle {
            id: sheet
            objectName: "loginSheet"
            anchors.bottom: parent.bottom
            width: parent.width
            height: screen.height * (loginState.isSheetExpanded ? 0.92 : 0.65)
            radius: 28
            color: Theme.signinSheet
            Behavior on height {
                NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
            }

            // Squares off the bottom corners.
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.radius
                color: parent.color
            }

            Rectangle {
                id: handle
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Theme.outlineButtonBorder
            }

            RoundButton {
                id: expandButton
                objectName: "expandButton"
                anchors.top: handle.bottom
                anchors.topMargin: 6
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                flat: true
                Accessible.name: loginState.isSheetExpanded ? "Shrink the sign-in sheet"
                                                            : "Expand the sign-in sheet"
                onClicked: loginState.isSheetExpanded = !loginState.isSheetExpanded
                contentItem: LoginIcon {
                    name: loginState.isSheetExpanded ? "expand_more" : "open_in_full"
                    size: 20
                    color: Theme.text
                }
            }

            Flickable {
                id: contentArea
                anchors.top: expandButton.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                boundsBehavior: Flickable.DragOverBounds
                contentWidth: width
                // Always scrollable: at least one pixel taller than the space it has.
                contentHeight: Math.max(content.implicitHeight + 48, height + 1)

                ColumnLayout {
                    id: content
                    x: 24
                    y: 8
                    width: contentArea.width - 48
                    spacing: 0

                    BusyIndicator {
                        objectName: "accountsLoading"
                        visible: loginState.isLoadingAccounts
                        running: visible
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 48
                    }

                    ColumnLayout {
                        objectName: "loadError"
                        visible: !loginState.isLoadingAccounts && loginState.loadError.length > 0
                        Layout.fillWidth: true
                        Layout.topMargin: 32
                        spacing: 16
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: "Your saved accounts could not be loaded: " + loginState.loadError
                            color: Theme.text
                            font.pixelSize: Ui.r(14)
                        }
                        Button {
                            objectName: "retryLoad"
                            Layout.alignment: Qt.AlignHCenter
                            text: "Try again"
                            onClicked: loginState.checkInitialAccounts()
                        }
                    }

                    AccountSwitcher {
                        objectName: "accountSwitcher"
                        visible: screen._content === "switcher"
                        Layout.fillWidth: true
                        accounts: loginState.accounts
                        onSelect: profileId => screen._navigateToHome(profileId)
                        onAddAnotherAccount: loginState.addAnotherAccount()
                    }

                    NotificationWait {
                        objectName: "notificationWait"
                        visible: screen._content === "wait"
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        onCancel: loginState.cancelNotificationWait()
                    }

                    Loader {
                        id: loginContent
                        objectName: "loginContent"
                        active: screen._content === "login"
                        Layout.fillWidth: true
                        Layout.preferredHeight: item ? item.implicitHeight : 0
                        sourceComponent: loginState.loginMode === LauncherLoginScreenState.Slide
                                         ? slideContent : usernameContent
                        onLoaded: appear.restart()

                        // The new content fades in while sliding up from 6 % of its height.
                        ParallelAnimation {
                            id: appear
                            NumberAnimation {
                                target: loginContent.item
                                property: "opacity"
                                from: 0
                                to: 1
                                duration: 400
                                easing.type: Easing.OutCubic
                            }
                            NumberAnimation {
                                target: loginContent.item
                                property: "y"
                                from: loginContent.item ? loginContent.item.implicitHeight * 0.06 : 0
                                to: 0
                                duration: 400
                                easing.type: Easing.OutCubic
                            }
                        }
                    }
                }
            }
        }
    }

    // Which content the sheet shows, in order of precedence.
    readonly property string _content: {
        if (loginState.isLoadingAccounts || loginState.loadError.length > 0)
            return "";
        if (loginState.accounts.length > 0 && loginState.showAccountSwitcher)
            return "switcher";
        if (loginState.waitingForNotification)
            return "wait";
        return "login";
    }

    Component {
        id: slideContent
        SlideToLoginContent {
            width: loginContent.width
            privacyAccepted: loginState.privacyAccepted
            isSendingOtp: loginState.isSendingOtp
            onPrivacyRequested: screen._showPrivacyPolicy()
            onSlideComplete: loginState.handleSlideToLogin()
            onUsernameSubmit: username => loginState.handleUsernameLogin(username)
            onTryAnotherWay: loginState.loginMode = LauncherLoginScreenState.Username
            onGetOtp: email => loginState.sendDesktopOtp(email)
        }
    }

    Component {
        id: usernameContent
        UsernameContent {
            width: loginContent.width
            onUsernameSubmit: username => loginState.handleUsernameLogin(username)
            onSlideComplete: loginState.handleSlideToLogin()
            onBack: loginState.loginMode = LauncherLoginScreenState.Slide
            onPrivacyRequested: screen._showPrivacyPolicy()
        }
    }

    // --- Sheets, dialogs and the snack bar -------------------------------------------------

    PrivacyPolicySheet {
        id: privacySheet
        objectName: "privacySheet"
        onAccepted: loginState.acceptPrivacyPolicy()
    }

    AuthorizingDialog {
        id: authorizingDialog
        objectName: "authorizingDialog"
        readStep: () => loginState.authStep
        onCancel: loginState.cancelAuthorizingDialog()
    }

    // The authorising dialog is open exactly while the flow says so.
    readonly property bool _authorizing: loginState.isAuthorizing
    on_AuthorizingChanged: {
        if (_authorizing)
            authorizingDialog.open();
        else
            authorizingDialog.close();
    }

    MaintenanceOverlay {
        id: maintenanceOverlay
        objectName: "maintenanceOverlay"
        title: screen.maintenanceTitle
        message: screen.maintenanceMessage
        eta: screen.maintenanceEta
    }

    // "Korvantis Required": a tap outside does not close it; "Get Korvantis" is the default.
    DialogCard {
        id: korvantisRequired
        objectName: "korvantisRequired"
        maxWidth: 340
        closePolicy: Popup.NoAutoClose
        padding: 24
        radius: 16
        fill: Theme.signinDialog

        ColumnLayout {
            width: korvantisRequired.availableWidth
            spacing: 16
            Label {
                text: "Korvantis Required"
                font.bold: true
                font.pixelSize: 18
                color: Theme.text
            }
            Label {
                Layout.fillWidth: true
                text: "You need to have the main Korvantis app installed to authorize Vudadizud Erovarir."
                wrapMode: Text.WordWrap
                color: Theme.signinTextStrong
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    text: "Cancel"
                    flat: true
                    onClicked: korvantisRequired.close()
                }
                Button {
                    objectName: "getKorvantis"
                    text: "Get Korvantis"
                    highlighted: true
                    focus: true
                    onClicked: {
                        korvantisRequired.close();
                        loginState.openStorePage();
                    }
                }
            }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "snackBar"
    }
}
