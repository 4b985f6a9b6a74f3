import QtQuick
import QtQuick.Controls
import Korvantis

// A labelled one-line field of the earnings forms; `secret` shows the input as dots.
Column {
    id: field

    property string label
    property bool secret: false
    property alias text: input.text
    property alias inputMethodHints: input.inputMethodHints

    width: parent ? parent.width : Ui.w(320)
    spacing: Ui.w(4)

    Label {
        text: field.label
        color: Theme.earnTextMuted
        font.pixelSize: Ui.w(12)
    }
    InputField {
        id: input
        objectName: field.objectName.length > 0 ? field.objectName + "Input" : ""
        width: parent.width
        enabled: field.enabled
        echoMode: field.secret ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        color: Theme.text
        Accessible.name: field.label
        // Qt blanks Accessible.name of a password field; readers get this name instead.
        PasswordReader.name: field.label
        radius: Ui.w(10)
        fill: Theme.card
        outline: Theme.earnBorder
        focusOutline: Theme.link
    }
}
