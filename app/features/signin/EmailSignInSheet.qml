import QtQuick
import QtQuick.Controls
import Korvantis

// The first step of the e-mail code sign-in, opened from a page that needs a session: the
// address, then the code screen on the window's route stack. Destroys itself once closed.
BottomSheet {
    id: sheet

    objectName: "emailSignInSheet"
    accessibleName: "Sign in with e-mail code"

    property ServicesContextHolder services
    // The window's route stack the code screen is pushed on.
    property Item routeStack: null

    bodyHeight: body.implicitHeight + Ui.w(40)
    onClosed: sheet.destroy()

    EmailCodeRequestState {
        id: request
        services: sheet.services
        onSent: email => {
            Routes.push(sheet.routeStack, Qt.resolvedUrl("OtpVerificationScreenDesktop.qml"),
                        { services: sheet.services, email: email, heldAccountOnly: true });
            sheet.close();
        }
        onFailed: text => failure.text = text
    }

    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(20)
        y: Ui.w(20)
        spacing: Ui.w(12)

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Sign in with e-mail code"
            color: Theme.text
            font.pixelSize: Ui.w(17)
            font.bold: true
        }
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Enter the e-mail address of this profile. We send a 6-digit code; this account "
                  + "then has a session of its own."
            color: Theme.textSecondary
            font.pixelSize: Ui.w(13)
        }
        InputField {
            id: address
            objectName: "emailSignInAddress"
            width: parent.width
            placeholderText: "Enter your email address"
            Accessible.name: "Email address"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            boxHeight: Math.max(Ui.w(48), 44)
            onAccepted: request.send(text)
        }
        Label {
            id: failure
            objectName: "emailSignInFailure"
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.WordWrap
            color: Theme.danger
            font.pixelSize: Ui.w(13)
        }
        FilledButton {
            objectName: "emailSignInSend"
            width: parent.width
            implicitHeight: Math.max(Ui.w(48), 44)
            enabled: !request.isSending && sheet.routeStack !== null
            text: request.isSending ? "Sending..." : "Get OTP"
            fill: Theme.text
            ink: Theme.textInverse
            radius: Ui.w(12)
            onClicked: {
                failure.text = "";
                request.send(address.text);
            }
        }
    }
}
