import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The username mode: the slider's username field with "previous" and "next".
ColumnLayout {
    id: content


    signal usernameSubmit(string username)
    signal back()
    signal slideComplete()
    signal privacyRequested()

    // Ends the slider's busy state once the submit has been handled.
    function finishUsernameSubmit() { slider.finishUsernameSubmit(); }

    spacing: Ui.h(14)

    Label {
        Layout.fillWidth: true
        text: "Enter your username"
        font.family: "Oswald"
        font.bold: true
        font.pixelSize: Ui.r(26)
        color: Theme.text
    }
    Label {
        Layout.fillWidth: true
        text: "We'll send a notification to confirm it's you."
        wrapMode: Text.WordWrap
        font.pixelSize: Ui.r(14)
        color: Theme.textSecondary
        Layout.bottomMargin: Ui.h(8)
    }

    MorphSlider {
        id: slider
        objectName: "usernameSlider"
        Layout.fillWidth: true
        mode: "username"
        onSlideComplete: content.slideComplete()
        onUsernameSubmit: username => content.usernameSubmit(username)
        onBack: content.back()
    }

    ConsentLine {
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(8)
        onPrivacyRequested: content.privacyRequested()
    }
}
