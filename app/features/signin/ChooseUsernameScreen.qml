import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The first sign-up step after an e-mail code sign-in: a unique username.
SignupPage {
    id: screen

    objectName: "chooseUsernameScreen"
    Accessible.name: "Choose a username"

    property ServicesContextHolder services

    readonly property color secondaryText: Theme.withAlpha(Theme.text, 0.7)

    ChooseUsernameScreenState {
        id: usernameState
        services: screen.services
        onSnackBarRequested: message => screen.snackBar.show(message)
        onAddProfilePhotoRequested: Routes.push(screen.StackView.view,
                                                Qt.resolvedUrl("AddProfilePhotoScreen.qml"),
                                                { services: screen.services })
    }

    // This screen is alone on the route stack: back leads to the login screen.
    popsOnBack: false
    onBackClicked: Routes.replace(screen.StackView.view, null,
                                  Qt.resolvedUrl("LauncherLoginScreen.qml"),
                                  { services: screen.services })

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(24)
        anchors.rightMargin: Ui.w(24)
        anchors.bottomMargin: Ui.h(24)
        spacing: Ui.h(12)

        Label {
            Layout.fillWidth: true
            Layout.topMargin: Ui.h(16)
            text: "Choose a username"
            color: Theme.text
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: Ui.sp(28)
        }

        Label {
            Layout.fillWidth: true
            text: "Pick a unique username for your community profile."
            color: screen.secondaryText
            wrapMode: Text.Wrap
            font.pixelSize: Ui.sp(14)
        }

        InputField {
            id: usernameField

            objectName: "usernameField"
            Layout.fillWidth: true
            Layout.topMargin: Ui.h(16)
            Layout.preferredHeight: Ui.h(52)
            placeholderText: "Enter a unique username"
            Accessible.name: "Username"
            placeholderTextColor: Theme.withAlpha(Theme.text, 0.4)
            color: Theme.text
            font.pixelSize: Ui.sp(16)
            leftPadding: Ui.w(16)
            onAccepted: usernameState.handleContinue(text)

            radius: Ui.r(12)
            fill: Theme.withAlpha(Theme.text, 0.06)
            focusOutline: screen.accent
            focusOutlineWidth: 2
        }

        FilledButton {
            id: continueButton

            objectName: "continueButton"
            Layout.fillWidth: true
            Layout.topMargin: Ui.h(8)
            Layout.preferredHeight: Ui.h(52)
            enabled: !usernameState.isLoading
            text: "Continue"
            onClicked: usernameState.handleContinue(usernameField.text)

            fill: screen.accent
            radius: Ui.r(12)
            contentItem: Item {
                Label {
                    anchors.centerIn: parent
                    visible: !usernameState.isLoading
                    text: continueButton.text
                    color: Theme.inkOnDark
                    font.pixelSize: Ui.sp(16)
                    font.bold: true
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: Ui.r(24)
                    height: Ui.r(24)
                    visible: usernameState.isLoading
                    running: visible
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Label {
            Layout.fillWidth: true
            text: "By continuing, you agree to our Terms & Conditions and Privacy Policy"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.withAlpha(Theme.text, 0.45)
            font.pixelSize: Ui.sp(11)
        }
    }

    Component.onCompleted: usernameField.forceActiveFocus()
}
