import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The slide mode: the privacy gate or the slider, "try another way" and the e-mail code form.
ColumnLayout {
    id: content

    property bool privacyAccepted: false
    property bool isSendingOtp: false

    signal privacyRequested()
    signal slideComplete()
    signal usernameSubmit(string username)
    signal tryAnotherWay()
    // "Get OTP" with the field's text as typed.
    signal getOtp(string email)

    readonly property color _primaryText: Theme.text
    readonly property color _secondaryText: Theme.textSecondary

    spacing: Ui.h(14)

    Label {
        Layout.fillWidth: true
        text: "Login with your Korvantis account"
        wrapMode: Text.WordWrap
        font.family: "Oswald"
        font.bold: true
        font.pixelSize: Ui.r(26)
        color: content._primaryText
    }
    Label {
        Layout.fillWidth: true
        text: "Connect, create, and earn in the ultimate community."
        wrapMode: Text.WordWrap
        font.pixelSize: Ui.r(14)
        color: content._secondaryText
        Layout.bottomMargin: Ui.h(8)
    }

    Rectangle {
        objectName: "privacyGate"
        visible: !content.privacyAccepted
        Layout.fillWidth: true
        Layout.preferredHeight: 64
        radius: 32
        color: Theme.signinTile
        border.color: Theme.signinCardBorder

        Label {
            anchors.centerIn: parent
            text: "Accept privacy policy to continue"
            font.pixelSize: Ui.r(14)
            font.weight: Font.DemiBold
            color: content._primaryText
        }
        TapHandler {
            onTapped: content.privacyRequested()
        }
        TapTarget {
            Accessible.name: "Accept privacy policy to continue"
            onActivated: content.privacyRequested()
        }
    }

    MorphSlider {
        objectName: "slideSlider"
        visible: content.privacyAccepted
        Layout.fillWidth: true
        mode: "slide"
        onSlideComplete: content.slideComplete()
        onUsernameSubmit: username => content.usernameSubmit(username)
    }

    Label {
        objectName: "tryAnotherWay"
        visible: content.privacyAccepted
        Layout.alignment: Qt.AlignHCenter
        text: "try another way"
        font.underline: true
        font.pixelSize: Ui.r(13)
        color: content._secondaryText
        TapHandler {
            onTapped: content.tryAnotherWay()
        }
        TapTarget {
            Accessible.name: "Try another way"
            onActivated: content.tryAnotherWay()
        }
    }

    ColumnLayout {
        objectName: "emailForm"
        visible: content.privacyAccepted
        Layout.fillWidth: true
        spacing: Ui.h(12)

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.r(10)
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: content._secondaryText
                opacity: 0.4
            }
            Label {
                text: "OR"
                font.pixelSize: Ui.r(12)
                color: content._secondaryText
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: content._secondaryText
                opacity: 0.4
            }
        }

        InputField {
            id: emailField
            objectName: "emailField"
            Layout.fillWidth: true
            placeholderText: "Enter your email address"
            Accessible.name: "Email address"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            color: content._primaryText
            placeholderTextColor: content._secondaryText
            font.pixelSize: Ui.r(15)
            leftPadding: Ui.r(16)
            boxHeight: Ui.h(52)
            radius: Ui.r(14)
            fill: Theme.signinTile
            outline: Theme.signinCardBorder
            focusOutline: Theme.accent
            onAccepted: getOtpButton.clicked()
        }

        FilledButton {
            id: getOtpButton
            objectName: "getOtpButton"
            text: "Get OTP"
            Layout.fillWidth: true
            implicitHeight: Ui.h(52)
            enabled: !content.isSendingOtp
            fill: Theme.text
            radius: Ui.r(14)
            onClicked: content.getOtp(emailField.text)
            contentItem: Item {
                implicitHeight: Ui.h(24)
                Label {
                    anchors.centerIn: parent
                    visible: !content.isSendingOtp
                    text: "Get OTP"
                    font.pixelSize: Ui.r(15)
                    font.weight: Font.DemiBold
                    color: Theme.textInverse
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: content.isSendingOtp
                    running: visible
                    width: Ui.r(22)
                    height: Ui.r(22)
                }
            }
        }
    }

    ConsentLine {
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(8)
        onPrivacyRequested: content.privacyRequested()
    }
}
