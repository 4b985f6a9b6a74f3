pragma ComponentBehavior: Bound
import QtQuick
import Korvantis

// The policy's sections in order, each a bold title with its body below.
Column {
    id: sections

    // Colour of the section titles.
    property color titleColor: Theme.signinPolicyTitleDark
    // Colour of the section bodies.
    property color bodyColor: Theme.signinPolicyBodyDark

    spacing: 20

    Repeater {
        model: PrivacyPolicy.sections

        Column {
            required property var modelData
            width: sections.width
            spacing: 8

            Text {
                width: parent.width
                text: parent.modelData.title
                color: sections.titleColor
                wrapMode: Text.WordWrap
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                width: parent.width
                text: parent.modelData.body
                color: sections.bodyColor
                wrapMode: Text.WordWrap
                font.pixelSize: 14
                lineHeight: 1.35
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
