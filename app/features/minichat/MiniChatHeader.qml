import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The mini chat's header: drag handle, back button, the peer's avatar, name and status line.
Item {
    id: header

    property string username
    property string avatarUrl
    property bool active: false
    property bool typing: false
    property color textColor: Theme.miniText
    property color mutedColor: "gray"

    signal close()

    implicitHeight: column.implicitHeight + 12

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 42
            implicitHeight: 5
            radius: 3
            color: header.mutedColor
            opacity: 0.5
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            RoundButton {
                objectName: "miniChatBack"
                Accessible.name: qsTr("Close mini chat")
                implicitWidth: 40
                implicitHeight: 40
                flat: true
                text: "\u2190"
                font.pixelSize: 18
                onClicked: header.close()
            }

            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 21
                color: Theme.miniAvatarFallback
                Text {
                    objectName: "miniChatAvatarFallback"
                    anchors.centerIn: parent
                    visible: !picture.ready
                    text: "\u{1F464}"
                    font.pixelSize: 18
                    color: header.mutedColor
                }
                RoundPicture {
                    id: picture
                    anchors.fill: parent
                    source: header.avatarUrl
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                ReadingText {
                    Layout.fillWidth: true
                    text: "@" + header.username
                    font.bold: true
                    font.pixelSize: 16
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: header.textColor
                }

                RowLayout {
                    spacing: 6
                    Rectangle {
                        objectName: "miniChatStatusDot"
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: header.active ? Theme.freshGreen : header.mutedColor
                    }
                    ReadingText {
                        objectName: "miniChatStatus"
                        text: header.typing ? qsTr("Typing…")
                                            : header.active ? qsTr("Active now") : qsTr("Mini-chat")
                        color: header.typing ? Theme.miniAccent : header.mutedColor
                        font.bold: header.typing
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
