import QtQuick
import QtQuick.Controls
import Korvantis

// "By logging in you agree to our Privacy Policy ..."; a tap anywhere opens the policy.
Label {
    id: line

    signal privacyRequested()

    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    textFormat: Text.StyledText
    // Read as plain words, not as the markup above.
    Accessible.name: "By logging in you agree to our Privacy Policy and the terms of Korvantis."
    font.pixelSize: Ui.r(12)
    color: Theme.signinTextFaint
    text: "By logging in you agree to our "
          + "<font color=\"#4ca6ff\"><b>Privacy Policy</b></font>"
          + " and the terms of Korvantis."

    TapHandler {
        onTapped: line.privacyRequested()
    }
    TapTarget {
        Accessible.name: "Privacy Policy"
        onActivated: line.privacyRequested()
    }
}
