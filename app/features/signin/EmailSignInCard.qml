import QtQuick
import QtQuick.Controls
import Korvantis

// Said in place of what needs a backend session when the account has none (one approved
// through the mobile app): what is missing and the way to a session, the e-mail code sign-in of
// this profile.
Rectangle {
    id: card

    objectName: "emailSignInCard"

    property ServicesContextHolder services
    // What the page cannot show, as the title names it ("Your earnings").
    property string what: "This page"

    implicitHeight: body.implicitHeight + Ui.w(32)
    radius: Ui.w(16)
    color: Theme.card
    border.width: 1
    border.color: Theme.divider

    Column {
        id: body
        x: Ui.w(16)
        y: Ui.w(16)
        width: parent.width - Ui.w(32)
        spacing: Ui.w(10)

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: card.what + " need an e-mail sign-in"
            color: Theme.text
            font.pixelSize: Ui.w(16)
            font.bold: true
        }
        Label {
            objectName: "emailSignInReason"
            width: parent.width
            wrapMode: Text.WordWrap
            text: "This account was approved in the Korvantis app, which signs it in without a "
                  + "backend session, and the backend keeps money, identity and private rows for a "
                  + "session. Sign in with this profile's e-mail code to get one."
            color: Theme.textSecondary
            font.pixelSize: Ui.w(13)
        }
        FilledButton {
            objectName: "emailSignInButton"
            width: parent.width
            implicitHeight: Math.max(Ui.w(44), 44)
            text: "Sign in with e-mail code"
            fill: Theme.text
            ink: Theme.textInverse
            radius: Ui.w(12)
            onClicked: Routes.openEmailSignIn(card, card.services)
        }
    }
}
