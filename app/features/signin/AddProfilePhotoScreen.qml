import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The last sign-up step: an optional profile photo, then the new profile and the home shell.
SignupPage {
    id: screen

    objectName: "addProfilePhotoScreen"
    Accessible.name: "Add a profile photo"

    property ServicesContextHolder services

    readonly property color fill: Theme.withAlpha(Theme.text, 0.06)

    AddProfilePhotoScreenState {
        id: photoState
        services: screen.services
        onSnackBarRequested: message => screen.snackBar.show(message)
        onHomeShellRequested: profileId => screen._showHomeShell(profileId)
    }

    // The home shell takes the whole stack, sliding in from the right over 600 ms: the finished
    // sign-up pages go, so that nothing returns to them (leaving a community goes back to the
    // first page).
    function _showHomeShell(profileId: string) {
        const shell = Routes.replace(screen.StackView.view, null,
                                     Qt.resolvedUrl("../home/HomeShell.qml"),
                                     { services: screen.services, profileId: profileId },
                                     Routes.fromRight, 600, Easing.InOutCubic);
        if (shell)
            shell.toggleTheme.connect(ThemeNotifier.toggle);
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + Ui.h(48)
        clip: true

        ColumnLayout {
            id: content

            x: Ui.w(24)
            width: parent.width - Ui.w(48)
            spacing: Ui.h(12)

            Label {
                Layout.fillWidth: true
                Layout.topMargin: Ui.h(16)
                text: "Add Profile Photo"
                color: Theme.text
                font.family: "Oswald"
                font.bold: true
                font.pixelSize: Ui.sp(28)
            }

            Label {
                Layout.fillWidth: true
                text: "Choose a profile picture to represent your account."
                color: Theme.withAlpha(Theme.text, 0.7)
                wrapMode: Text.Wrap
                font.pixelSize: Ui.sp(14)
            }

            Item {
                id: circle

                readonly property real diameter: Ui.w(176)

                objectName: "photoCircle"
                Accessible.role: Accessible.Button
                activeFocusOnTab: true
                Accessible.name: photoState.hasPhoto ? "Change profile photo" : "Add profile photo"
                Accessible.onPressAction: photoState.handlePhotoSelection()
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Ui.h(24)
                Layout.bottomMargin: Ui.h(24)
                implicitWidth: diameter
                implicitHeight: diameter

                Rectangle {
                    id: disc

                    anchors.fill: parent
                    radius: width / 2
                    color: screen.fill
                    border.width: 3
                    border.color: screen.accent
                }

                // Painted into the disc on the CPU: a shader mask is not drawn by the software
                // renderer.
                RoundPicture {
                    objectName: "pickedPhoto"
                    anchors.fill: parent
                    anchors.margins: disc.border.width
                    source: String(photoState.photoSource)
                    visible: photoState.hasPhoto && ready
                }

                ColumnLayout {
                    anchors.centerIn: parent
                    visible: !photoState.hasPhoto
                    spacing: Ui.h(8)

                    SignupIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "photo_camera"
                        color: screen.accent
                        size: Ui.r(40)
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Tap to add photo"
                        color: Theme.text
                        font.pixelSize: Ui.sp(13)
                    }
                }

                Rectangle {
                    objectName: "editBadge"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: circle.diameter * 0.04
                    width: Ui.r(36)
                    height: width
                    radius: width / 2
                    color: screen.accent
                    visible: photoState.hasPhoto

                    SignupIcon {
                        anchors.centerIn: parent
                        name: "edit"
                        color: Theme.inkOnDark
                        size: Ui.r(18)
                    }
                }

                TapHandler {
                    onTapped: photoState.handlePhotoSelection()
                }
            }

            FilledButton {
                id: completeButton

                objectName: "completeButton"
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(52)
                enabled: !photoState.isLoading
                text: "Complete Signup"
                onClicked: photoState.handleContinue()

                fill: screen.accent
                radius: Ui.r(12)
                contentItem: Item {
                    Label {
                        anchors.centerIn: parent
                        visible: !photoState.isLoading
                        text: completeButton.text
                        color: Theme.inkOnDark
                        font.pixelSize: Ui.sp(16)
                        font.bold: true
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: Ui.r(24)
                        height: Ui.r(24)
                        visible: photoState.isLoading
                        running: visible
                    }
                }
            }

            FilledButton {
                id: skipButton

                objectName: "skipButton"
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(52)
                enabled: !photoState.isLoading
                text: "Skip for now"
                onClicked: photoState.handleSkip()

                fill: screen.fill
                ink: Theme.text
                radius: Ui.r(12)
                fontSize: Math.round(Ui.sp(16))
                fontWeight: Font.Normal
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: Ui.h(8)
                text: "By continuing, you agree to our Terms & Conditions and Privacy Policy"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.withAlpha(Theme.text, 0.45)
                font.pixelSize: Ui.sp(11)
            }
        }
    }
}
