import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The right side of the wide layout while no tab is active.
Item {
    id: placeholder


    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72
            height: 72
            radius: 36
            color: Theme.homeBlueSoft

            Label {
                anchors.centerIn: parent
                text: "\u{1F4AC}"
                Accessible.name: "Chats"
                font.pixelSize: 30
                color: Theme.systemBlue
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Velto Desktop"
            font.bold: true
            font.pixelSize: 20
            color: Theme.textOnBackground
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Select a community from the left to start chatting."
            font.pixelSize: 13
            color: Theme.textOnBackground
            opacity: 0.55
        }
    }
}
