pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The second step of the e-mail code sign-in: six digits typed into one hidden field shown as six
// boxes, verified at the sixth digit or by "Verify Code".
SignupPage {
    id: screen

    objectName: "otpVerificationScreen"
    Accessible.name: "Enter the e-mail code"

    property ServicesContextHolder services

    // The trimmed address the code was sent to.
    required property string email
    // Opened for the held account (a session-less one): only its own address may sign in.
    property bool heldAccountOnly: false

    OtpVerificationScreenDesktopState {
        id: otpState
        services: screen.services
        email: screen.email
        heldAccountOnly: screen.heldAccountOnly
        onSnackBarRequested: message => screen.snackBar.show(message)
        onFocusRequested: codeField.forceActiveFocus()
        onHomeShellRequested: profileId => screen._showHomeShell(profileId)
        onChooseUsernameRequested: screen._showChooseUsername()
    }

    // The whole route stack makes way for the home shell, which fades in over 600 ms.
    function _showHomeShell(profileId: string) {
        const shell = Routes.replace(screen.StackView.view, null, Qt.resolvedUrl("../home/HomeShell.qml"),
                                     { services: screen.services, profileId: profileId },
                                     Routes.fade, 600);
        if (shell)
            shell.toggleTheme.connect(ThemeNotifier.toggle);
    }

    function _showChooseUsername() {
        Routes.replace(screen.StackView.view, null,
                       Qt.resolvedUrl("ChooseUsernameScreen.qml"),
                       { services: screen.services });
    }

    Rectangle {
        id: card

        anchors.centerIn: parent
        width: Math.min(480, screen.width - 32)
        height: content.implicitHeight + 64
        radius: 16
        color: Theme.signinCodeCard
        border.color: Theme.withAlpha(Theme.text, 0.08)

        ColumnLayout {
            id: content

            anchors.fill: parent
            anchors.margins: 32
            spacing: 16

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 72
                height: 72
                radius: 36
                color: Theme.withAlpha(screen.accent, 0.15)

                SignupIcon {
                    anchors.centerIn: parent
                    name: "mark_email_read"
                    color: screen.accent
                    size: 36
                }
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Check your email"
                color: Theme.text
                font.pixelSize: 24
                font.bold: true
            }

            Label {
                Layout.fillWidth: true
                text: "We sent a 6-digit verification code to\n" + otpState.email
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.withAlpha(Theme.text, 0.7)
                font.pixelSize: 14
            }

            Item {
                id: codeEntry

                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: 56

                TextField {
                    id: codeField

                    objectName: "codeField"
                    anchors.fill: parent
                    opacity: 0
                    focus: true
                    text: otpState.code
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.name: "Verification code"
                    onTextEdited: otpState.code = text
                }

                Row {
                    id: boxes

                    readonly property real boxWidth: (width - spacing * 5) / 6

                    anchors.fill: parent
                    spacing: 10

                    Repeater {
                        model: 6

                        Rectangle {
                            id: box

                            required property int index
                            readonly property int typed: otpState.code.length
                            readonly property bool isNext: index === typed
                            readonly property bool isFilled: index < typed

                            width: boxes.boxWidth
                            height: codeEntry.height
                            // A press puts the typing focus in the code, as a tap does.
                            Accessible.role: Accessible.Button
                            Accessible.name: "Code digit " + (index + 1)
                                             + (isFilled ? ": " + otpState.code.charAt(index) : ", empty")
                            Accessible.onPressAction: codeField.forceActiveFocus()
                            radius: 12
                            color: Theme.withAlpha(Theme.text, 0.06)
                            border.width: isNext ? 2 : (isFilled ? 1 : 0)
                            border.color: isNext ? screen.accent
                                                 : Theme.withAlpha(Theme.text, 0.38)

                            // The soft glow around the next box.
                            Rectangle {
                                z: -1
                                anchors.fill: parent
                                anchors.margins: -4
                                radius: box.radius + 4
                                visible: box.isNext
                                color: Theme.withAlpha(screen.accent, 0.18)
                            }

                            Label {
                                anchors.centerIn: parent
                                text: box.isFilled ? otpState.code.charAt(box.index) : ""
                                color: Theme.text
                                font.pixelSize: 22
                                font.bold: true
                            }

                            TapHandler {
                                onTapped: codeField.forceActiveFocus()
                            }
                        }
                    }
                }
            }

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: otpState.isLoading
                running: visible
            }

            FilledButton {
                id: verifyButton

                objectName: "verifyButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                visible: !otpState.isLoading
                enabled: otpState.code.length === 6
                text: "Verify Code"
                onClicked: otpState.verifyOtp()

                fill: screen.accent
                ink: Theme.inkOnDark
                radius: 12
                fontSize: 16
                fontWeight: Font.Bold
            }
        }
    }

    Component.onCompleted: {
        codeField.forceActiveFocus();
        Qt.callLater(() => codeField.forceActiveFocus());
    }
}
